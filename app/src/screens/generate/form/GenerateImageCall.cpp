/*
 * Passes a job request on to AppManager; without an instance the request is dropped silently.
 */
#include "screens/generate/form/GenerateImageCall.h"

#include "core/AppManager.h"
#include "platform/Log.h"

namespace Tavelo::GenerateImageCall {

void GenerateImage(RequestType requestType) {
    if (AppManager* manager = AppManager::instance())
        manager->GenerateImage(requestType);
}

} // namespace Tavelo::GenerateImageCall
