#pragma once

// A user's hands on the app's window: items are found the way a user names
// them (an objectName, or the text shown), only when they show and are
// enabled, are scrolled into view as a finger would (wheel turns on the list
// that holds them), and get real mouse presses and releases, key presses and
// drags delivered by the window. Tests of taps go through here, never
// through the controllers' methods, so a handler that pulls its own screen
// away under it fails the test as it would crash the app.

#include "support/AppWindow.h"

#include <QPointF>
#include <QString>

class QQuickItem;

namespace Tavelo::Testing {

class UserInput {
public:
    explicit UserInput(AppWindow& window)
        : m_window(window) {}

    // The item of that objectName or text a user could tap now (in view or
    // not); null when none shows.
    QQuickItem* find(const QString& key) const;
    bool shows(const QString& key) const { return find(key) != nullptr; }
    // Frames and events in real time until `key` shows, up to `milliseconds`.
    bool waitFor(const QString& key, int milliseconds = 5000);

    // Scrolls the item into view and taps its centre; false (with a test
    // failure naming the key) when nothing of that key can be reached.
    bool tap(const QString& key);
    bool tap(QQuickItem* item);
    // Presses and releases at a window point, then lets the frame end.
    void tapAt(QPointF point);
    // Two taps at the same point with no frame between them.
    void doubleTapAt(QPointF point);

    // Types into the item that has the keyboard focus.
    void type(const QString& text);
    // Presses at `from`, moves in `steps` steps to `to`, releases there.
    void drag(QPointF from, QPointF to, int steps = 12);

    // Turns a mouse wheel `notches` notches (positive: away from the user)
    // at a window point, with the keys held.
    void wheelAt(QPointF point, int notches, Qt::KeyboardModifiers keys = Qt::NoModifier);
    // A touchpad pinch at a window point, in `steps` steps to `scale` times
    // the size it starts from.
    void pinchAt(QPointF point, qreal scale, int steps = 4);

    // Turns the wheel over the list holding `item` until its centre shows.
    bool scrollIntoView(QQuickItem* item);
    // The centre of the shown part of the item, in window coordinates.
    static QPointF centre(const QQuickItem* item);

private:
    AppWindow& m_window;
};

} // namespace Tavelo::Testing
