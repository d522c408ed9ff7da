#pragma once

class QQuickWindow;

namespace Tavelo {

// For driving the app from outside with real input events (the X11 smoke
// test): when MUREVA_ITEM_MAP names a file, the window rectangles of the
// visible items that have an objectName or a text are written to it as JSON
// every half second while they change, with the active scene's name. Without
// the variable nothing is done.
void writeItemMapIfAsked(QQuickWindow* window);

} // namespace Tavelo
