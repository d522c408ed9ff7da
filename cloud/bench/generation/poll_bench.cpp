// Status polls (`run_runpod` "progress", token verified) on the local job
// service while 1,000 jobs wait in the queue, from several keep-alive
// connections at once. Prints polls per second and latency percentiles.
//
//   generation_poll_bench [connections=4] [polls per connection=10000]

#include "GenerationEnvironment.h"
#include "mureva/testing/HttpTestClient.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace tavelo::generation::testing;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    int connections = argc > 1 ? std::atoi(argv[1]) : 4;
    int polls = argc > 2 ? std::atoi(argv[2]) : 10000;
    // One guest queues all 1,000 jobs below, so the per-user limit is set above that number.
    GenerationEnvironment env(ordered_json{{"per_user_queue_limit", 2000}});
    env.proxy().hold(true); // the first job runs forever; the others stay queued
    std::string token = env.guestToken();
    std::vector<std::string> ids;
    for (int i = 0; i < 1000; ++i)
        ids.push_back(env.post("run_runpod", appJob("txt2img", "sd-local", ""), token).json["id"]);

    // Sized before the threads start, so the outer vector never moves and each thread appends to
    // its own list without a lock.
    std::vector<std::vector<double>> latencies(connections);
    auto started = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < connections; ++c)
        threads.emplace_back([&, c] {
            // Each thread has its own client, so no connection is shared between threads.
            mureva::testing::HttpTestClient client(env.cloudPort());
            std::string headers =
                "Content-Type: application/json\r\nAuthorization: Bearer " + token;
            for (int i = 0; i < polls; ++i) {
                // 7 and 1,000 have no common factor, so a connection polls every job once before
                // it repeats one. Connection 2 asks for jobs 2, 9, 16 and so on, and wraps to 3 at
                // i = 143.
                std::string body = ordered_json{
                    {"api_name", "progress"},
                    {"runpod_task_id", ids[(i * 7 + c) % ids.size()]},
                    {"runpod_endpoint",
                     "sd-local"}}.dump();
                // Taken after the body is serialised, so the latency covers only the request and
                // its reply.
                auto t0 = Clock::now();
                auto reply = client.request("POST", "/v1/generation/run_runpod", body, headers);
                latencies[c].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                // One failed poll ends the whole process with status 1, so printed figures come
                // from successful polls only.
                if (reply.status != 200) {
                    std::fprintf(stderr, "poll failed: %d %s\n", reply.status, reply.body.c_str());
                    std::exit(1);
                }
            }
        });
    for (auto& thread : threads)
        thread.join();
    // Wall time over all threads, including their start and the building of bodies, so polls per
    // second is not simply the inverse of the latencies.
    double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::vector<double> all;
    for (auto& list : latencies)
        all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    // Takes the sample at or just below the quantile, without interpolation. With the default
    // 40,000 polls, 0.5 gives index 19999 and 0.99 gives 39599.
    auto at = [&](double q) { return all[static_cast<std::size_t>(q * (all.size() - 1))]; };
    std::printf("%zu polls over %d connections in %.2f s: %.0f polls/s, p50 %.3f ms, p99 %.3f ms, "
                "max %.3f ms (1000 jobs queued)\n",
                all.size(), connections, seconds, all.size() / seconds, at(0.5), at(0.99),
                all.back());
    env.proxy().release();
    return 0;
}
