#pragma once

#include <QObject>
#include <functional>

namespace Tavelo {

// Runs `start` once the scene whose controller is being made has been loaded
// (its name is then the active scene's name and its layout exists), the way a
// screen's components start. Controllers call it from their constructor.
// Without a scene manager nothing is scheduled: the caller starts by hand.
void whenSceneStarts(QObject* controller, std::function<void()> start);

} // namespace Tavelo
