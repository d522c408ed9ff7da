#pragma once

#include "platform/Engine.h"
#include "platform/cloud/CloudResult.h"

#include <QObject>
#include <QPointer>

namespace Tavelo {

// A completion callback for a client call that hands its result to `work`
// on the main thread, unless `owner` is gone by then. The call counts as an
// operation of the engine until its result is posted (the manual clock waits
// for it, and runs the posted work at its next frame); closing it inside the
// posted work would leave it open for good when the engine goes first. The
// callback must be called exactly once, as every client call does.
template <typename T, typename Work>
auto onMainThread(QObject* owner, Work work) {
    Engine::beginOperation();
    return [owner = QPointer<QObject>(owner), work = std::move(work)](CloudResult<T> result) {
        Engine::post([owner, work, result = std::move(result)] {
            if (owner)
                work(result);
        });
        Engine::endOperation();
    };
}

} // namespace Tavelo
