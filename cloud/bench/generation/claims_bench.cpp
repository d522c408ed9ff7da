// Claims per second across three job stores on one database, as three
// instances would make them with nothing else to wait for: every claim is
// finished at once, so a server is free again for the next one. Each store
// claims for four servers of one pool of twelve; 3,000 jobs wait at start.
//
//   generation_claims_bench [sqlite|postgres [jobs=3000]]

#include "JobStore.h"
#include "TestDatabase.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace tavelo::generation;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    std::string backend = argc > 1 ? argv[1] : "postgres";
    int count = argc > 2 ? std::stoi(argv[2]) : 3000;
    auto database = tavelo::documents::testing::TestDatabase::create(backend);
    if (!database) {
        std::fprintf(stderr, "MUREVA_TEST_POSTGRES_URL is not set\n");
        return 1;
    }
    auto documents = database->open();
    auto open = [&] {
        bool postgres = backend == "postgres";
        return JobStore::open(postgres ? "" : database->location(),
                              postgres ? database->location() : "");
    };
    std::vector<std::string> servers;
    std::string pool;
    for (int i = 0; i < 12; ++i) {
        servers.push_back("http://server-" + std::to_string(i));
        pool += (pool.empty() ? "" : " ") + servers.back();
    }
    std::vector<std::unique_ptr<JobStore>> stores;
    for (int i = 0; i < 3; ++i)
        stores.push_back(open());
    for (int i = 0; i < count; ++i) {
        Job job{
            .id = newJobId(), .uid = "u" + std::to_string(i), .pool = pool, .apiName = "txt2img"};
        stores[0]->add(job, "{}", 8);
    }
    auto start = Clock::now();
    std::vector<std::thread> instances;
    std::vector<int> claimed(stores.size());
    for (std::size_t s = 0; s < stores.size(); ++s)
        instances.emplace_back([&, s] {
            std::string holder = "holder-" + std::to_string(s);
            for (bool any = true; any;) {
                any = false;
                for (std::size_t k = s * 4; k < s * 4 + 4; ++k)
                    if (auto job = stores[s]->claim(servers[k], {pool}, holder, 0, 1'000'000)) {
                        stores[s]->finish(*job, holder, JobStatus::Completed, "", nullptr, 1);
                        ++claimed[s];
                        any = true;
                    }
            }
        });
    for (auto& instance : instances)
        instance.join();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    int total = claimed[0] + claimed[1] + claimed[2];
    std::printf("%s: %d jobs claimed and finished by 3 stores in %.2f s: %.0f jobs/s (%d/%d/%d)\n",
                backend.c_str(), total, seconds, total / seconds, claimed[0], claimed[1],
                claimed[2]);
}
