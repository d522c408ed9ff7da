#pragma once

// What GET progress reports: the running job's counters, written by the
// job worker and read by any request thread.

#include <chrono>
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
    void endJob();
    ProgressState snapshot() const;

private:
    mutable std::mutex mutex_;
    ProgressState state_;
    std::chrono::steady_clock::time_point start_;
};

} // namespace mureva::diffusion
