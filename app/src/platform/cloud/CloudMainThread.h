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
// posted work would leave it open for good when the engine goes first. A
// callback dropped uncalled closes it too.
template <typename T, typename Work>
auto onMainThread(QObject* owner, Work work) {
    return [owner = QPointer<QObject>(owner), work = std::move(work),
            operation = Engine::startOperation()](CloudResult<T> result) {
        Engine::post([owner, work, result = std::move(result)] {
            if (owner)
                work(result);
        });
        operation->end();
    };
}

} // namespace Tavelo
