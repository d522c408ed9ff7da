// From the SIGKILL of the instance that runs a job to another instance on
// the same database sending that job to the diffusion server again: the
// time a dead holder's job waits for its lease to run out and be claimed.
// Each round starts two instances afresh on PostgreSQL.
//
//   generation_takeover_bench [rounds=3 [lease_ms=10000 [heartbeat_ms=1000]]]

#include "GenerationEnvironment.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

using namespace tavelo::generation::testing;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::stoi(argv[1]) : 3;
    long long lease = argc > 2 ? std::stoll(argv[2]) : 10'000;
    long long heartbeat = argc > 3 ? std::stoll(argv[3]) : 1'000;
    std::vector<double> waits;
    for (int round = 0; round < rounds; ++round) {
        GenerationEnvironment env({{"lease_ms", lease}, {"heartbeat_ms", heartbeat}}, "postgres");
        if (env.unavailable()) {
            std::fprintf(stderr, "MUREVA_TEST_POSTGRES_URL is not set\n");
            return 1;
        }
        std::string token = env.guestToken();
        std::size_t survivor = env.addInstance();
        env.proxy().hold(true);
        // Queued at the first instance, which claims it at once.
        std::string id =
            env.post("run_runpod", appJob("txt2img", "sd-local", ""), token).json["id"];
        waitUntil([&] { return env.proxy().waiting() == 1; }, "the job to reach the server");
        ::kill(env.instance(0).pid(), SIGKILL);
        auto killed = Clock::now();
        while (env.proxy().waiting() < 2 && Clock::now() - killed < std::chrono::seconds(120))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - killed).count();
        waits.push_back(ms);
        env.proxy().release();
        env.waitForStatus(id, "sd-local", token, {"COMPLETED", "FAILED"}, survivor);
        std::printf("round %d: taken over after %.0f ms\n", round + 1, ms);
    }
    std::sort(waits.begin(), waits.end());
    std::printf("lease %lld ms, heartbeat %lld ms: median %.0f ms, range %.0f-%.0f ms over %d\n",
                lease, heartbeat, waits[waits.size() / 2], waits.front(), waits.back(), rounds);
}
