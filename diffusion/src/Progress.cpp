/*
 * Keeps the running job's counters under one mutex and turns a copy of them into progress and time
 * left. The calls run beginJob, then beginIteration for an iteration with setStep and waitStep
 * inside it, and endJob last; readers take a snapshot and pass it to progressFigures. A nonzero
 * job count is what marks a job as running.
 */
#include "Progress.h"

#include <algorithm>
#include <ctime>

namespace mureva::diffusion {

ProgressFigures progressFigures(const ProgressState& state) {
    if (state.jobCount == 0)
        return {0.0, 0.0};
    // With jobNo 1 of 2 and step 10 of 20 this comes to 0.01 + 0.5 + 0.25 = 0.76; after 38 seconds
    // the estimated total is 50, so 12 remain. The 0.01 also keeps the division below from
    // dividing by zero at the start.
    double progress = 0.01 + double(state.jobNo) / state.jobCount;
    if (state.samplingSteps > 0)
        progress += 1.0 / state.jobCount * state.samplingStep / state.samplingSteps;
    const double eta = state.secondsSinceStart / progress;
    return {std::min(progress, 1.0), eta - state.secondsSinceStart};
}

void ProgressTracker::beginJob(std::string job, int jobCount, int samplingSteps) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    std::lock_guard lock(mutex_);
    state_ = ProgressState{};
    state_.job = std::move(job);
    state_.jobCount = jobCount;
    state_.jobTimestamp = stamp;
    state_.samplingSteps = samplingSteps;
    start_ = std::chrono::steady_clock::now();
}

void ProgressTracker::beginIteration(int jobNo) {
    std::lock_guard lock(mutex_);
    state_.jobNo = jobNo;
    state_.samplingStep = 0;
}

void ProgressTracker::setStep(int samplingStep) {
    std::lock_guard lock(mutex_);
    state_.samplingStep = samplingStep;
}

bool ProgressTracker::waitStep(std::chrono::milliseconds stepTime) {
    std::unique_lock lock(mutex_);
    // The predicate is tested before sleeping too, so an interrupt that came between two steps
    // ends this one at once.
    return !interruptWake_.wait_for(lock, stepTime, [this] { return state_.interrupted; });
}

void ProgressTracker::interrupt() {
    {
        std::lock_guard lock(mutex_);
        if (state_.jobCount == 0)
            return;
        state_.interrupted = true;
    }
    interruptWake_.notify_all();
}

void ProgressTracker::endJob() {
    std::lock_guard lock(mutex_);
    // The last job's timestamp stays, as the web UI keeps it.
    const std::string stamp = state_.jobTimestamp;
    state_ = ProgressState{};
    state_.jobTimestamp = stamp;
}

ProgressState ProgressTracker::snapshot() const {
    std::lock_guard lock(mutex_);
    ProgressState copy = state_;
    if (copy.jobCount > 0)
        copy.secondsSinceStart =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    return copy;
}

} // namespace mureva::diffusion
