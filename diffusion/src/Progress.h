#pragma once

// What GET progress reports: the running job's counters, written by the
// job worker and read by any request thread. It also carries the request
// to interrupt the running job, which the worker waits on between steps so
// that an interrupt cuts the current step short.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace mureva::diffusion {

struct ProgressState {
    bool skipped = false;
    bool interrupted = false;
    bool stoppingGeneration = false;
    std::string job;  // "" when idle
    int jobCount = 0; // batch iterations of the running job; 0 when idle
    std::string jobTimestamp = "0";
    int jobNo = 0;
    int samplingStep = 0;
    int samplingSteps = 0;
    double secondsSinceStart = 0.0;
};

struct ProgressFigures {
    double progress;    // 0 to 1
    double etaRelative; // seconds left, estimated from the pace so far
};

// The web UI's formula: 0.01 + job_no / job_count + the share of the
// current iteration's steps; idle reports zeros.
ProgressFigures progressFigures(const ProgressState& state);

class ProgressTracker {
public:
    void beginJob(std::string job, int jobCount, int samplingSteps);
    void beginIteration(int jobNo);
    void setStep(int samplingStep);
    // Spends one step's time; false as soon as the job is interrupted.
    bool waitStep(std::chrono::milliseconds stepTime);
    // Asks the running job to stop sampling; nothing happens when idle, and
    // the next job starts uninterrupted.
    void interrupt();
    void endJob();
    ProgressState snapshot() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable interruptWake_;
    ProgressState state_;
    std::chrono::steady_clock::time_point start_;
};

} // namespace mureva::diffusion
