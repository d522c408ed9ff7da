#pragma once

#include <QList>
#include <QRectF>
#include <QString>

class QQuickItem;

namespace Tavelo::ItemLocator {

// What a user can reach on a window, found the way a user names it: the item
// whose objectName is `key`, or the shown text of which is `key`. Only items
// that are visible, not fully transparent and enabled count; the topmost in
// painting order wins (a dialog over its screen). Null when none matches.
QQuickItem* find(QQuickItem* root, const QString& key);

// The item's children in painting order: by z, then by their place among
// siblings (the later of two at one point is the one on top).
QList<QQuickItem*> paintOrder(const QQuickItem* item);

// The item's bounds in window coordinates.
QRectF sceneRect(const QQuickItem* item);

// The part of the item's bounds that shows: cut by every clipping ancestor
// (a scrolled list) and by the window. Empty when it is scrolled away.
QRectF visibleSceneRect(const QQuickItem* item);

} // namespace Tavelo::ItemLocator
