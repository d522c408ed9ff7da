// The cost `run` adds over calling diffusion-preview directly, for a
// 4-picture 512 x 512 job: medians of alternating runs of both.
//
//   generation_relay_bench [rounds=10]

#include "GenerationEnvironment.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace tavelo::generation::testing;
using Clock = std::chrono::steady_clock;

namespace {
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
    // The relay goes straight to diffusion-preview, without the test's proxy.
    GenerationEnvironment env(ordered_json{{"default_server", "{diffusion}"}});
    std::string token = env.guestToken();
    ordered_json job = appJob("txt2img-batch", "sd-local", "");
    job["width"] = 512;
    job["height"] = 512;
    job["steps"] = 20;
    ordered_json direct = job;
    direct.erase("api_name");
    direct.erase("runpod_endpoint");
    direct["save_images"] = true; // the same work the relay asks for

    std::vector<double> directMs, relayMs;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        auto a = env.callDiffusion("/sdapi/v1/txt2img", direct);
        auto t1 = Clock::now();
        auto b = env.post("run", job, token);
        auto t2 = Clock::now();
        if (a.status != 200 || b.status != 200 || a.json["images"].size() != 5 ||
            b.json["images"] != a.json["images"]) {
            std::fprintf(stderr, "unexpected replies: %d %d\n", a.status, b.status);
            return 1;
        }
        directMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        relayMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    double d = median(directMs), r = median(relayMs);
    std::printf("4 x 512x512, 20 steps, %d rounds: direct %.1f ms, via run %.1f ms, overhead "
                "%.1f ms (%.2f %%)\n",
                rounds, d, r, r - d, 100.0 * (r - d) / d);
    return 0;
}
