// Jobs outlive the screen and the app's process, on both routes: three jobs
// started back to back by taps (each left running with "Keep working"), the
// second cancelled from the jobs sheet while it runs, and the app killed
// with SIGKILL while the third runs. A second run of the app on the same
// data then lands the first and third jobs' pictures exactly once, and the
// second's never.
//
// The first run is the ChildRun test below, in a process of its own
// (KilledFirstRun).

#include "e2e/AppInWindow.h"
#include "e2e/KilledFirstRun.h"
#include "generation/GenerationPipeline.h"

namespace Tavelo::Testing {
namespace {

using Status = GenerationJob::Status;

const QString FIRST = QStringLiteral("alpha fox in the snow");
const QString SECOND = QStringLiteral("beta owl at night");
const QString THIRD = QStringLiteral("gamma cat on a roof");

// Slow enough that a job is still running when the next step taps.
constexpr int STEP_MS = 250;

class JobsAcrossAKill : public AppInWindow {
protected:
    GenerationJob* job(const QString& prompt) const {
        for (GenerationJob* entry : queue()->list())
            if (entry->config().positive_prompt == prompt)
                return entry;
        return nullptr;
    }
    Status statusOf(const QString& prompt) const {
        const GenerationJob* entry = job(prompt);
        return entry ? entry->status() : Status::Waiting;
    }
    static JobQueue* queue() { return GenerationPipeline::instance()->jobs(); }

    void startAndKeepWorking(const QString& prompt) {
        ASSERT_NO_FATAL_FAILURE(generateAndKeepWorking());
        ASSERT_NE(job(prompt), nullptr);
    }

    int artworksOf(const QString& prompt) const {
        const auto artworks = ArtworkStore::instance()->myArtworkList();
        return int(std::count_if(artworks.begin(), artworks.end(), [&](const Artwork& artwork) {
            return artwork.promptConfig.positive_prompt == prompt;
        }));
    }
};

// The first run: what a user does before the app is killed. Skipped unless
// the test below started it.
TEST_F(JobsAcrossAKill, ChildRun) {
    if (KilledFirstRun::dataFolder().isEmpty())
        GTEST_SKIP() << "the first run of TheAppKilledWhileTheThirdRunsLosesNoJob";
    ASSERT_NO_FATAL_FAILURE(openAsFirstRun(FIRST, QStringLiteral("Pictures: 1")));
    ASSERT_NO_FATAL_FAILURE(startAndKeepWorking(FIRST));
    for (const QString& prompt : {SECOND, THIRD}) {
        ASSERT_NO_FATAL_FAILURE(replacePrompt(prompt));
        ASSERT_NO_FATAL_FAILURE(startAndKeepWorking(prompt));
    }
    EXPECT_TRUE(input->shows(QStringLiteral("jobsBadge")));

    // The second is cancelled from the sheet once it runs.
    ASSERT_TRUE(runPaced([&] { return statusOf(SECOND) == Status::Running; }, 120))
        << int(statusOf(SECOND));
    ASSERT_TRUE(input->tap(QStringLiteral("Jobs")));
    ASSERT_TRUE(input->tap(QStringLiteral("cancelJob_") + SECOND));
    ASSERT_TRUE(runPaced([&] { return statusOf(SECOND) == Status::Cancelled; }, 60))
        << int(statusOf(SECOND));
    EXPECT_EQ(statusOf(FIRST), Status::Finished);
    ASSERT_TRUE(runPaced([&] { return statusOf(THIRD) == Status::Running; }, 120))
        << int(statusOf(THIRD));
    ASSERT_NO_FATAL_FAILURE(KilledFirstRun::markReady());
    // Runs on until it is killed.
    runPaced([] { return false; }, 120);
    ADD_FAILURE() << "not killed";
}

class JobsAcrossAKillTest : public JobsAcrossAKill, public ::testing::WithParamInterface<bool> {};

TEST_P(JobsAcrossAKillTest, TheAppKilledWhileTheThirdRunsLosesNoJob) {
    const bool selfHosted = GetParam();
    ASSERT_NO_FATAL_FAILURE(startServers(selfHosted, STEP_MS));
    QTemporaryDir deviceData;
    ASSERT_NO_FATAL_FAILURE(KilledFirstRun::run(QStringLiteral("JobsAcrossAKill.ChildRun"),
                                                deviceData.path(), cloud->url()));

    // The second run signs in with the stored session and takes the jobs up.
    useDataFolder(deviceData.path());
    ASSERT_NO_FATAL_FAILURE(openApp(cloud->url()));
    ASSERT_TRUE(runPaced([&] { return queue()->list().size() == 3; }, 60));
    ASSERT_TRUE(runPaced([&] { return statusOf(THIRD) == Status::Finished; }, 120))
        << job(THIRD)->statusText().toStdString();
    // Long enough for a second landing, had there been one.
    runPaced([] { return false; }, 3 * GenerationPipeline::POLL_DELAY_SECONDS / pace + 1);
    EXPECT_EQ(artworksOf(FIRST), 1);
    EXPECT_EQ(artworksOf(THIRD), 1);
    EXPECT_EQ(artworksOf(SECOND), 0);
    EXPECT_EQ(statusOf(FIRST), Status::Finished);
    EXPECT_EQ(statusOf(SECOND), Status::Cancelled);
    EXPECT_EQ(queue()->unfinishedCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Routes, JobsAcrossAKillTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& route) {
                             return route.param ? "SelfHosted" : "Hosted";
                         });

} // namespace
} // namespace Tavelo::Testing
