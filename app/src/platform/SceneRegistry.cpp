/*
 * Keeps the scene entries in one list for the whole program, in the order added, and searches it
 * by name.
 */
#include "platform/SceneRegistry.h"

#include <QList>

namespace Tavelo::SceneRegistry {

namespace {
QList<Entry>& entries() {
    static QList<Entry> list;
    return list;
}
} // namespace

void add(const QString& sceneName, const QString& qmlFile, ControllerFactory makeController) {
    for (Entry& entry : entries()) {
        if (entry.name == sceneName) {
            // Replaced in place, so a scene registered again keeps its position in names().
            entry = {sceneName, qmlFile, std::move(makeController)};
            return;
        }
    }
    entries().append({sceneName, qmlFile, std::move(makeController)});
}

// The pointer leads into the list itself, so it is not to be kept across a later add or clear.
const Entry* find(const QString& sceneName) {
    for (const Entry& entry : entries())
        if (entry.name == sceneName)
            return &entry;
    return nullptr;
}

QStringList names() {
    QStringList list;
    for (const Entry& entry : entries())
        list.append(entry.name);
    return list;
}

void clear() {
    entries().clear();
}

} // namespace Tavelo::SceneRegistry
