#pragma once

// The sdapi/v1 routes of diffusion-preview on the shared router. Jobs run
// one at a time on their own worker, like the web UI's single queue; a
// request waits for its turn without holding a network thread.

#include "Generator.h"
#include "ModelCatalog.h"
#include "Progress.h"
#include "mureva/common/Router.h"
#include "mureva/common/WorkerPool.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <vector>

namespace mureva::diffusion {

struct ServiceOptions {
    std::chrono::milliseconds stepTime{2};
    std::vector<ModelEntry> models = builtInModels();
    std::size_t maxWaitingJobs = 256;                 // beyond it a job is refused with 503
    std::size_t maxBodyBytes = std::size_t(64) << 20; // job bodies carry base64 pictures
};

class DiffusionService {
public:
    explicit DiffusionService(ServiceOptions options);
    ~DiffusionService(); // stop()s
    DiffusionService(const DiffusionService&) = delete;
    DiffusionService& operator=(const DiffusionService&) = delete;

    void addRoutes(common::Router& router);
    // Refuses the jobs that wait (503), lets the running one end, then stops
    // the workers. Idempotent.
    void stop();

private:
    void queueJob(common::Request request, common::Reply reply, JobKind kind);

    ServiceOptions options_;
    std::atomic<bool> stopping_{false};
    ModelCatalog models_;
    ProgressTracker progress_;
    Generator generator_;
    common::WorkerPool jobs_;
    common::WorkerPool pictureReaders_; // png-info decodes off the network threads
};

} // namespace mureva::diffusion
