#pragma once

#include "platform/Task.h"
#include "platform/cloud/CloudResult.h"

namespace Tavelo {

// A hosted-service call as a task: `start` receives the completion callback
// of a client call, and the task completes (on whatever thread the client
// calls back) with the call's result, failures included. Until then the call
// counts as an operation of the engine (the manual clock waits for it).
template <typename T, typename Start>
Task<CloudResult<T>> cloudTask(Start start) {
    Task<CloudResult<T>> task;
    start([task, operation = Engine::startOperation()](CloudResult<T> result) {
        task.setResult(std::move(result));
        operation->end();
    });
    return task;
}

} // namespace Tavelo
