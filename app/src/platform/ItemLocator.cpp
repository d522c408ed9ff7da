/*
 * Searches an item tree depth first in painting order and keeps the last match, so that the item
 * painted over the others wins. find() checks the root's ancestors once, and collect() then checks
 * each item on the way down. The rectangle functions map an item's bounds to the scene and cut
 * them to what shows.
 */
#include "platform/ItemLocator.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace Tavelo::ItemLocator {

namespace {

bool shown(const QQuickItem* item) {
    for (; item; item = item->parentItem())
        if (!item->isVisible() || item->opacity() <= 0)
            return false;
    return true;
}

bool matches(const QQuickItem* item, const QString& key) {
    if (item->objectName() == key)
        return true;
    const QVariant text = item->property("text");
    return text.isValid() && text.toString() == key;
}

void collect(QQuickItem* item, const QString& key, QQuickItem*& topmost) {
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    // No early return: a match found later in the walk is painted above this one and replaces it.
    if (matches(item, key) && item->isEnabled())
        topmost = item;
    for (QQuickItem* child : paintOrder(item))
        collect(child, key, topmost);
}

} // namespace

QList<QQuickItem*> paintOrder(const QQuickItem* item) {
    QList<QQuickItem*> children = item->childItems();
    // Stable, so that items of equal z keep their sibling order.
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    return children;
}

QQuickItem* find(QQuickItem* root, const QString& key) {
    QQuickItem* topmost = nullptr;
    if (root && shown(root))
        collect(root, key, topmost);
    return topmost;
}

QRectF sceneRect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QRectF visibleSceneRect(const QQuickItem* item) {
    QRectF visible = sceneRect(item);
    // Starts at the parent, as an item's own clip cuts its children and not itself.
    for (const QQuickItem* above = item->parentItem(); above; above = above->parentItem())
        if (above->clip())
            visible &= sceneRect(above);
    if (const QQuickWindow* window = item->window())
        visible &= QRectF(QPointF(0, 0), window->size());
    return visible;
}

} // namespace Tavelo::ItemLocator
