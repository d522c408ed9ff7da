#pragma once

#include <QObject>
#include <functional>

namespace Tavelo {

// Runs `start` once the scene of `controller` (being made) has been loaded:
// its layout exists and, unless it was loaded on top, its name is the active
// scene's name. That is when a screen's components start. Controllers call it from their
// constructor. Without a scene manager nothing is scheduled: the caller starts by hand.
void whenSceneStarts(QObject* controller, std::function<void()> start);

} // namespace Tavelo
