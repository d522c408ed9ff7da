#pragma once

#include "platform/Engine.h"
#include "platform/cloud/CloudResult.h"

#include <QObject>
#include <QPointer>

namespace Tavelo {

// A completion callback for a client call that hands its result to `work`
// on the main thread, unless `owner` is gone by then.
template <typename T, typename Work>
auto onMainThread(QObject* owner, Work work) {
    return [owner = QPointer<QObject>(owner), work = std::move(work)](CloudResult<T> result) {
        Engine::post([owner, work, result = std::move(result)] {
            if (owner)
                work(result);
        });
    };
}

} // namespace Tavelo
