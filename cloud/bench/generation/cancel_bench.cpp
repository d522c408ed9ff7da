// From a cancel reaching tavelo-cloud to diffusion-preview stopping the
// running job, on both paths: the job path's cancel and the relay's cancel
// of a job with an id of the app's. Each round starts a long job (64 000
// steps), waits until it samples, sends the cancel and polls the diffusion
// server's progress until the interrupt shows and until the job has ended.
//
//   generation_cancel_bench [rounds=20]

#include "GenerationEnvironment.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>

using namespace tavelo::generation::testing;
using Clock = std::chrono::steady_clock;

namespace {

struct Figures {
    std::vector<double> interruptedMs, stoppedMs;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double largest(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

ordered_json longJob() {
    ordered_json job = appJob("txt2img", "sd-local", "");
    job["steps"] = 1000;
    job["n_iter"] = 64;
    return job;
}

// Times one cancel, sent by `cancel` once the job samples.
bool timeCancel(GenerationEnvironment& env, const std::function<void()>& cancel, Figures& out) {
    auto state = [&] { return env.callDiffusion("/sdapi/v1/progress", nullptr).json["state"]; };
    waitUntil([&] { return state()["sampling_step"] > 0; }, "the long job to sample");
    auto start = Clock::now();
    cancel();
    bool interruptSeen = false;
    for (;;) {
        ordered_json now = state();
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!interruptSeen && (now["interrupted"] == true || now["job"] == "")) {
            out.interruptedMs.push_back(ms);
            interruptSeen = true;
        }
        if (now["job"] == "") {
            out.stoppedMs.push_back(ms);
            return true;
        }
        if (ms > 10'000)
            return false;
    }
}

void report(const char* path, const Figures& figures) {
    std::printf("%-28s interrupt seen: median %.2f ms, max %.2f ms; job ended: median %.2f ms, "
                "max %.2f ms (%zu rounds)\n",
                path, median(figures.interruptedMs), largest(figures.interruptedMs),
                median(figures.stoppedMs), largest(figures.stoppedMs), figures.stoppedMs.size());
}

} // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    GenerationEnvironment env(ordered_json{{"default_server", "{diffusion}"}});
    std::string token = env.guestToken();

    Figures jobPath, relay;
    for (int i = 0; i < rounds; ++i) {
        auto queued = env.post("run_runpod", longJob(), token);
        std::string id = queued.json.value("id", "");
        bool ok = timeCancel(
            env,
            [&] {
                env.post("run_runpod",
                         ordered_json{{"api_name", "cancel"},
                                      {"runpod_task_id", id},
                                      {"runpod_endpoint", "sd-local"}},
                         token);
            },
            jobPath);
        env.waitForStatus(id, "sd-local", token, {"CANCELLED"});

        ordered_json job = longJob();
        std::string jobId = "bench-" + std::to_string(i);
        job["job_id"] = jobId;
        auto held = std::async(std::launch::async, [&] { return env.post("run", job, token); });
        ok =
            ok &&
            timeCancel(
                env,
                [&] {
                    env.post("run", ordered_json{{"api_name", "cancel"}, {"job_id", jobId}}, token);
                },
                relay);
        ok = ok && held.get().status == 409;
        if (!ok) {
            std::fprintf(stderr, "round %d: the job was not stopped\n", i);
            return 1;
        }
    }
    report("run_runpod cancel", jobPath);
    report("run cancel (job_id)", relay);
    return 0;
}
