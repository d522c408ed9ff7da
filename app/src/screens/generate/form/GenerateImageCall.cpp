#include "screens/generate/form/GenerateImageCall.h"

#include "core/AppManager.h"
#include "platform/Log.h"

namespace Tavelo::GenerateImageCall {

namespace {

Handler& handler() {
    static Handler current;
    return current;
}

} // namespace

void GenerateImage(RequestType requestType) {
    if (handler()) {
        handler()(requestType);
        return;
    }
    if (AppManager* manager = AppManager::instance())
        manager->GenerateImage(requestType);
}

void setHandler(Handler next) {
    handler() = std::move(next);
}

} // namespace Tavelo::GenerateImageCall
