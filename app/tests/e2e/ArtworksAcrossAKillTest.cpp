// A job's pictures survive the app being killed while their uploads run:
// the back end's process is stopped (SIGSTOP) the moment the job finishes,
// so the uploads hang, and the app is killed with SIGKILL while they do. The
// second run finds the job's artworks in My Art on their local pictures and
// uploads each once. The job is the one the creating-artwork screen shows,
// or one left running with "Keep working".

#include "e2e/AppInWindow.h"
#include "e2e/KilledFirstRun.h"
#include "generation/GenerationPipeline.h"

#include <QFileInfo>
#include <csignal>

namespace Tavelo::Testing {
namespace {

using Status = GenerationJob::Status;

const char* const CLOUD_PID = "MUREVA_ARTWORKS_CLOUD_PID";
const char* const SHOWN = "MUREVA_ARTWORKS_SHOWN";
const QString PROMPT = QStringLiteral("delta heron by the river");

class ArtworksAcrossAKill : public AppInWindow {
protected:
    // The artworks the stored job record names, and its status.
    static std::pair<std::string, QStringList> storedJob() {
        const auto records = parseJson(
            PreferenceStore::instance().getString(QLatin1String(JobQueue::KEY_JOBS)).toStdString());
        if (!records || !records->is_array() || records->size() != 1)
            return {};
        std::string status;
        std::vector<std::string> ids;
        readJson(records->front(), "status", status);
        readJson(records->front(), "artworks", ids);
        QStringList artworks;
        for (const std::string& id : ids)
            artworks.append(QString::fromStdString(id));
        return {status, artworks};
    }
    static int entriesOf(const std::vector<Artwork>& list, const QString& id) {
        return int(std::count_if(list.begin(), list.end(),
                                 [&](const Artwork& artwork) { return artwork.id == id; }));
    }
    static bool uploaded(const Artwork& artwork) {
        return artwork.imageUrl.startsWith(QLatin1String("http")) &&
               artwork.thumbnailUrl.startsWith(QLatin1String("http"));
    }
    int documentCount() {
        auto task = DocumentStoreManager::instance()->FetchArtworkByUid(manager()->userData->uid,
                                                                        true, false, 0, 20);
        EXPECT_TRUE(runPaced([task] { return task.isCompleted(); }));
        return int(task.result().size());
    }
};

// The first run, skipped unless the test below started it.
TEST_F(ArtworksAcrossAKill, ChildRun) {
    if (KilledFirstRun::dataFolder().isEmpty())
        GTEST_SKIP() << "the first run of AJobsArtworksOutliveAKillDuringTheirUploads";
    ASSERT_NO_FATAL_FAILURE(openAsFirstRun(PROMPT, QStringLiteral("Pictures: 4")));
    if (qEnvironmentVariableIntValue(SHOWN)) {
        ASSERT_TRUE(input->tap(QStringLiteral("Generate")));
    } else {
        ASSERT_NO_FATAL_FAILURE(generateAndKeepWorking());
    }
    GenerationJob* job = GenerationPipeline::instance()->jobs()->list().first();
    // Its status turns finished before its pictures are kept and uploaded.
    const auto cloud = pid_t(qEnvironmentVariableIntValue(CLOUD_PID));
    bool cloudStopped = false;
    QObject::connect(job, &GenerationJob::changed, job, [job, cloud, &cloudStopped] {
        if (job->status() == Status::Finished && !std::exchange(cloudStopped, true))
            ::kill(cloud, SIGSTOP);
    });
    ASSERT_TRUE(runPaced([&] { return cloudStopped; }, 120)) << job->statusText().toStdString();
    ASSERT_GT(ArtworkStore::instance()->uploadsUnderWay(), 0);
    // Whatever the app writes at the job's end is written by now.
    runPaced([] { return false; }, 1);
    ASSERT_GT(ArtworkStore::instance()->uploadsUnderWay(), 0);
    ASSERT_NO_FATAL_FAILURE(KilledFirstRun::markReady());
    runPaced([] { return false; }, 120);
    ADD_FAILURE() << "not killed";
}

class ArtworksAcrossAKillTest : public ArtworksAcrossAKill,
                                public ::testing::WithParamInterface<bool> {};

TEST_P(ArtworksAcrossAKillTest, AJobsArtworksOutliveAKillDuringTheirUploads) {
    ASSERT_NO_FATAL_FAILURE(startServers(false));
    QTemporaryDir deviceData;
    QProcessEnvironment extra;
    extra.insert(QLatin1String(CLOUD_PID), QString::number(cloud->processId()));
    extra.insert(QLatin1String(SHOWN), GetParam() ? "1" : "0");
    ASSERT_NO_FATAL_FAILURE(KilledFirstRun::run(QStringLiteral("ArtworksAcrossAKill.ChildRun"),
                                                deviceData.path(), cloud->url(), extra));
    cloud->resume();

    // What the kill left: a finished job whose artworks are all in My Art,
    // on their own local files.
    useDataFolder(deviceData.path());
    ASSERT_NO_FATAL_FAILURE(openApp(cloud->url()));
    const auto [status, ids] = storedJob();
    EXPECT_EQ(status, "finished");
    ASSERT_EQ(ids.size(), 4);
    const auto kept = ArtworkStore::instance()->myArtworkList();
    EXPECT_EQ(kept.size(), 4u);
    for (const Artwork& artwork : kept) {
        EXPECT_TRUE(ids.contains(artwork.id)) << artwork.id.toStdString();
        EXPECT_TRUE(artwork.imageUrl.startsWith(QLatin1String("file://")));
        EXPECT_TRUE(QFileInfo::exists(artwork.imageUrl.mid(7))) << artwork.imageUrl.toStdString();
        EXPECT_EQ(artwork.promptConfig.positive_prompt, PROMPT);
    }

    // The stored session signs in again, and the uploads go up once.
    ASSERT_TRUE(runPaced(
        [] {
            const auto list = ArtworkStore::instance()->myArtworkList();
            return !list.empty() && std::all_of(list.begin(), list.end(), uploaded);
        },
        120));
    runPaced([] { return false; }, ArtworkStore::RETRY_SECONDS / pace + 1);
    const auto after = ArtworkStore::instance()->myArtworkList();
    EXPECT_EQ(after.size(), 4u);
    for (const QString& id : ids)
        EXPECT_EQ(entriesOf(after, id), 1) << id.toStdString();
    EXPECT_EQ(documentCount(), 4);
}

INSTANTIATE_TEST_SUITE_P(Jobs, ArtworksAcrossAKillTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& shown) {
                             return shown.param ? "Shown" : "KeptWorking";
                         });

} // namespace
} // namespace Tavelo::Testing
