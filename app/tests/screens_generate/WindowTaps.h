#pragma once

// Finding what the app's window shows and tapping it with real mouse events,
// for the tests of several areas that use the window as a user does.

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>
#include <functional>

namespace Tavelo::Testing {

// The first item below `root` that shows (visible, with a size) and is
// wanted, depth first.
inline QQuickItem* shownItem(QQuickItem* root,
                             const std::function<bool(const QQuickItem*)>& wanted) {
    if (!root || !root->isVisible())
        return nullptr;
    if (root->width() > 0 && root->height() > 0 && wanted(root))
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = shownItem(child, wanted))
            return found;
    return nullptr;
}

inline std::function<bool(const QQuickItem*)> buttonWithText(const QString& text) {
    return [text](const QQuickItem* item) {
        return item->inherits("QQuickAbstractButton") && item->property("text").toString() == text;
    };
}

inline std::function<bool(const QQuickItem*)> withText(const QString& text) {
    return [text](const QQuickItem* item) { return item->property("text").toString() == text; };
}

// A press and release at the centre of the item, as the window delivers them.
inline void tapCentre(QQuickWindow* window, const QQuickItem* item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

} // namespace Tavelo::Testing
