// A writer killed in the middle of its writes loses none it acknowledged.

#include "BackendTest.h"

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace tavelo::documents::testing {
namespace {

class CrashSafetyTest : public BackendTest {};
MUREVA_BACKEND_SUITE(CrashSafetyTest);

// Writes documents until killed; after each write returns, its number goes
// down the pipe as the acknowledgement.
[[noreturn]] void writeUntilKilled(TestDatabase& database, int ackFd) {
    try {
        auto store = database.open();
        for (std::uint32_t n = 0;; ++n) {
            const std::string id = numbered("w", n);
            store->set("artworks", {id, {{"n", n}, {"payload", std::string(512, 'p')}}});
            if (n % 2)
                store->update("artworks", id, {{"publish", true}});
            if (write(ackFd, &n, sizeof n) != sizeof n)
                _exit(2);
        }
    } catch (...) {
        _exit(3);
    }
}

TEST_P(CrashSafetyTest, AcknowledgedWritesSurviveSigkill) {
    store_.reset(); // the child opens its own
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        writeUntilKilled(*database_, pipeFds[1]);
    }
    close(pipeFds[1]);

    std::uint32_t n = 0;
    std::int64_t acknowledged = -1;
    while (acknowledged < 150 && read(pipeFds[0], &n, sizeof n) == sizeof n)
        acknowledged = n;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Acknowledgements already in the pipe count too: the write had returned.
    while (read(pipeFds[0], &n, sizeof n) == sizeof n)
        acknowledged = n;
    close(pipeFds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
    ASSERT_GE(acknowledged, 150);

    auto reopened = database_->open();
    for (std::int64_t i = 0; i <= acknowledged; ++i) {
        const auto document = reopened->get("artworks", numbered("w", i));
        ASSERT_TRUE(document) << "acknowledged write " << i << " of " << acknowledged << " lost";
        EXPECT_EQ(document->fields["n"], i);
        if (i % 2) {
            EXPECT_EQ(document->fields["publish"], true) << i;
        }
    }
}

} // namespace
} // namespace tavelo::documents::testing
