// A writer killed in the middle of its writes loses none it acknowledged,
// also when many write at once and their commits are shared.

#include "BackendTest.h"

#include <csignal>
#include <cstdio>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tavelo::documents::testing {
namespace {

class CrashSafetyTest : public BackendTest {};
MUREVA_BACKEND_SUITE(CrashSafetyTest);

// Writes documents on `writers` threads until killed; after each write
// returns, its number goes down the pipe as the acknowledgement (a write of
// four bytes to a pipe is never torn).
[[noreturn]] void writeUntilKilled(TestDatabase& database, int writers, int ackFd) {
    try {
        auto store = database.open();
        std::vector<std::thread> threads;
        for (int t = 0; t < writers; ++t) {
            threads.emplace_back([&store, writers, t, ackFd] {
                try {
                    for (std::uint32_t n = std::uint32_t(t);; n += std::uint32_t(writers)) {
                        const std::string id = numbered("w", n);
                        store->set("artworks",
                                   {id, {{"n", n}, {"payload", std::string(512, 'p')}}});
                        if (n % 2)
                            store->update("artworks", id, {{"publish", true}});
                        if (write(ackFd, &n, sizeof n) != sizeof n)
                            _exit(2);
                    }
                } catch (...) {
                    _exit(3);
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
    } catch (...) {
    }
    _exit(3);
}

TEST_P(CrashSafetyTest, AcknowledgedWritesSurviveSigkill) {
    store_.reset(); // the child opens its own
    for (int writers : {1, 8}) {
        SCOPED_TRACE(::testing::Message() << writers << " writers");
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            writeUntilKilled(*database_, writers, pipeFds[1]);
        }
        close(pipeFds[1]);

        std::set<std::uint32_t> acknowledged;
        std::uint32_t n = 0;
        while (acknowledged.size() < 300 && read(pipeFds[0], &n, sizeof n) == sizeof n)
            acknowledged.insert(n);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // Acknowledgements already in the pipe count too: the write had returned.
        while (read(pipeFds[0], &n, sizeof n) == sizeof n)
            acknowledged.insert(n);
        close(pipeFds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
        ASSERT_GE(acknowledged.size(), 300u);

        auto reopened = database_->open();
        for (std::uint32_t i : acknowledged) {
            const auto document = reopened->get("artworks", numbered("w", i));
            ASSERT_TRUE(document) << "acknowledged write " << i << " lost";
            EXPECT_EQ(document->fields["n"], i);
            if (i % 2) {
                EXPECT_EQ(document->fields["publish"], true) << i;
            }
        }
        for (const auto& document : reopened->query({.collection = "artworks"}))
            reopened->remove("artworks", document.id);
    }
}

} // namespace
} // namespace tavelo::documents::testing
