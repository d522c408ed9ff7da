/*
 * Passes the stored frame rate to the engine on Start(), not on construction, and skips the call
 * for 0.
 */
#include "core/TargetFrameRate.h"

#include "platform/Engine.h"

namespace Tavelo {

TargetFrameRate::TargetFrameRate(int targetFrameRate_, QObject* parent)
    : QObject(parent)
    , targetFrameRate(targetFrameRate_) {}

void TargetFrameRate::Start() {
    if (targetFrameRate != 0)
        Engine::instance().setTargetFrameRate(targetFrameRate);
}

} // namespace Tavelo
