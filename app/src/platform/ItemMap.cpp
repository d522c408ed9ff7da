/*
 * When an environment variable names a file, a timer on the window rebuilds a JSON map of the item
 * tree twice a second and saves it if it differs from the last one saved. itemMap() climbs to the
 * topmost item, collect() walks down from there, and ItemLocator supplies the painting order and
 * the clipped bounds. The last saved text is kept between ticks by the timer's callback.
 */
#include "platform/ItemMap.h"

#include "platform/ItemLocator.h"
#include "platform/SceneManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>
#include <QTimer>
#include <memory>

namespace Tavelo {

namespace {

constexpr int INTERVAL_MS = 500;

// Depth first in painting order, so that of two items at one point the later
// in the map is the one on top.
void collect(const QQuickItem* item, QJsonArray& out) {
    // Leaves out the whole subtree, since a hidden or fully transparent item hides its children
    // too.
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    const QString text = item->property("text").toString();
    if (!item->objectName().isEmpty() || !text.isEmpty()) {
        const QRectF rect = ItemLocator::visibleSceneRect(item);
        // An item that is clipped away gets no entry, but its children are still visited: they may
        // lie outside its bounds and show.
        if (!rect.isEmpty()) {
            QJsonObject entry{
                {QStringLiteral("x"), qRound(rect.x())},
                {QStringLiteral("y"), qRound(rect.y())},
                {QStringLiteral("width"), qRound(rect.width())},
                {QStringLiteral("height"), qRound(rect.height())},
                {QStringLiteral("enabled"), item->isEnabled()},
                {QStringLiteral("type"), QString::fromLatin1(item->metaObject()->className())}};
            if (!item->objectName().isEmpty())
                entry.insert(QStringLiteral("objectName"), item->objectName());
            if (!text.isEmpty())
                entry.insert(QStringLiteral("text"), text);
            out.append(entry);
        }
    }
    for (const QQuickItem* child : ItemLocator::paintOrder(item))
        collect(child, out);
}

QByteArray itemMap(QQuickWindow* window) {
    // From the top item, so that popups in the window's overlay are seen too.
    QQuickItem* top = window->contentItem();
    while (top->parentItem())
        top = top->parentItem();
    QJsonArray items;
    collect(top, items);
    // The map can be asked for while no scene manager exists; the scene name is then empty.
    const QString scene =
        SceneManager::exists() ? SceneManager::instance().activeSceneName() : QString();
    const QJsonObject map{{QStringLiteral("scene"), scene},
                          {QStringLiteral("width"), window->width()},
                          {QStringLiteral("height"), window->height()},
                          {QStringLiteral("items"), items}};
    return QJsonDocument(map).toJson(QJsonDocument::Indented);
}

} // namespace

void writeItemMapIfAsked(QQuickWindow* window) {
    const QString path = qEnvironmentVariable("MUREVA_ITEM_MAP");
    if (path.isEmpty())
        return;
    // The window owns the timer, so the ticks end with the window the callback points to.
    auto* timer = new QTimer(window);
    // Shared with the callback, as it must outlive this function. It starts empty, which no map
    // is, so the first tick tries to write.
    auto last = std::make_shared<QByteArray>();
    QObject::connect(timer, &QTimer::timeout, window, [window, path, last] {
        QByteArray map = itemMap(window);
        if (map == *last)
            return;
        // QSaveFile replaces the target only on commit, so a reader never meets a half-written
        // map.
        QSaveFile file(path);
        // Remembered only after a successful commit; after a failure the next tick tries again
        // even if the map is unchanged.
        if (file.open(QIODevice::WriteOnly) && file.write(map) == map.size() && file.commit())
            *last = std::move(map);
    });
    timer->start(INTERVAL_MS);
}

} // namespace Tavelo
