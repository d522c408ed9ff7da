/*
 * Gives each test an empty scene registry and back stack, which are static and would otherwise
 * carry over into the next test.
 */
#include "core/CoreFixture.h"

#include "core/AppManager.h"

#include <QCoreApplication>

namespace Tavelo::Testing {

CoreFixture::CoreFixture() {
    SceneRegistry::clear();
    AppManager::PREVIOUS_SCREEN.clear();
}

CoreFixture::~CoreFixture() {
    runDeferredDeletes();
    SceneRegistry::clear();
    AppManager::PREVIOUS_SCREEN.clear();
}

void CoreFixture::addPlainScenes(const QStringList& names) {
    for (const QString& name : names)
        SceneRegistry::add(name, QString(), [] { return new QObject; });
}

void CoreFixture::runDeferredDeletes() {
    // A null receiver means the pending deletions of all objects, delivered here without an event
    // loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace Tavelo::Testing
