#pragma once

#include "platform/Task.h"

#include <QThreadPool>
#include <memory>
#include <type_traits>

namespace Tavelo {

// Runs `work` on a thread of Qt's pool and gives its value through a task
// that a routine awaits, so that the main thread keeps ticking frames while
// a large reply is read. `work` owns what it reads (captured by value) and
// touches no object of the main thread.
template <typename Work>
auto offMainThread(Work work) {
    using Value = std::invoke_result_t<Work&>;
    Task<std::shared_ptr<Value>> task;
    QThreadPool::globalInstance()->start([task, work = std::move(work)]() mutable {
        task.setResult(std::make_shared<Value>(work()));
    });
    return task;
}

} // namespace Tavelo
