/*
 * Overwrites the live configuration of a request type with its saved one, at once or, while a
 * picture is being created, when that state ends.
 */
#include "screens/generate/form/StoredConfigAfterJob.h"

#include "core/AppManager.h"

namespace Tavelo {

void restoreStoredConfig(RequestType requestType) {
    AppManager* manager = AppManager::instance();
    if (PromptConfig* live = manager ? manager->getPromptConfig(requestType) : nullptr)
        *live = PromptConfig::load(requestType);
}

void restoreStoredConfigAfterJob(RequestType requestType) {
    AppManager* manager = AppManager::instance();
    if (!manager)
        return;
    if (manager->state() != AppManager::State::CREATING_IMAGE) {
        restoreStoredConfig(requestType);
        return;
    }
    // Serves as the connection's context, so that it can be cut by itself; the manager as parent
    // bounds its life.
    auto* watch = new QObject(manager);
    QObject::connect(manager, &AppManager::stateChanged, watch,
                     [manager, watch, requestType](AppManager::State state) {
                         if (state == AppManager::State::CREATING_IMAGE)
                             return;
                         // deleteLater takes effect only back in the event loop, so disconnecting
                         // first keeps a further state change from restoring twice.
                         QObject::disconnect(manager, nullptr, watch, nullptr);
                         watch->deleteLater();
                         restoreStoredConfig(requestType);
                     });
}

} // namespace Tavelo
