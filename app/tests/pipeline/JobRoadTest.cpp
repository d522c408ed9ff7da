// Jobs from GenerateImage to stored artworks against real tavelo-cloud and
// diffusion-preview processes, on both routes.

#include "generation/Thumbnails.h"
#include "platform/Dates.h"
#include "support/PipelineFixture.h"

#include <QDir>

namespace Tavelo::Testing {
namespace {

using State = AppManager::State;

// The helpers look for a job's traces in three places: files in the data folder, documents in the
// cloud and lines in the log. The tests check them beside the app state, as uploads go on after a
// job has left CREATING_IMAGE.
class JobRoadTest : public PipelineFixture {
protected:
    // Stored artworks are filed under the day they were made: the clock stands
    // still for the test, so a run that crosses midnight files them under the
    // day the test expects.
    JobRoadTest() {
        const QDateTime started = QDateTime::currentDateTime();
        Dates::setClock([started] { return started; });
    }
    // The clock set above would otherwise go on giving this test's start time to the tests that
    // follow.
    ~JobRoadTest() override { Dates::setClock({}); }

    std::optional<Picture> pictureFile(const QString& name) {
        const auto bytes = DataFolder::readBytes(name);
        return bytes ? Picture::decode(*bytes) : std::nullopt;
    }

    // A picture to start image-input jobs from, in the data folder.
    QString inputPicture() {
        const QString path = QDir(DataFolder::path()).filePath(QStringLiteral("tmpImageInput.jpg"));
        // EXPECT, not ASSERT: a fatal assertion cannot be used in a function that returns a value.
        EXPECT_TRUE(
            DataFolder::writeBytes(path, Picture(64, 96, QColor(200, 80, 40)).encodeJpeg()));
        return path;
    }

    // Asks the cloud itself rather than the store's list, so it shows what was really uploaded. It
    // waits for the answer before reading result().
    std::vector<CloudDocument> myDocuments() {
        auto task = documents->FetchArtworkByUid(app->userData->uid, true, false, 0, 20);
        EXPECT_TRUE(waitFor([task] { return task.isCompleted(); }));
        return task.result();
    }

    // Status reads are logged as lines that begin with "id= ", so the number of lines is taken as
    // the number of polls.
    QStringList statusLines() {
        QStringList lines;
        for (const QString& line : log.texts(Log::Level::Info))
            if (line.startsWith(QLatin1String("id= ")))
                lines << line;
        return lines;
    }
};

// Follows one batch through both stages: first the preview on the screen, with the grid and local
// files, then, after waitForUploads(), the stored artworks with their cloud addresses.
TEST_F(JobRoadTest, HostedBatchOfFourShowsTheGridAndKeepsFourUploadedArtworks) {
    ASSERT_NO_FATAL_FAILURE(startServers(false));
    ASSERT_NO_FATAL_FAILURE(bringUp());
    config(RequestType::TXT2IMG).batch_size = 4;
    const double started = engine->time();
    pipeline->GenerateImage(RequestType::TXT2IMG);
    EXPECT_EQ(app->state(), State::CREATING_IMAGE);
    ASSERT_TRUE(waitForJobEnd());
    ASSERT_EQ(app->state(), State::EDITING_IMAGE) << app->server_error_msg.toStdString();

    EXPECT_FALSE(app->runpod_task_id.isEmpty());
    EXPECT_EQ(app->createImageProgress, 0);
    // Polls every 3 seconds of engine time, the first 3 seconds after the job.
    const QStringList polls = statusLines();
    ASSERT_FALSE(polls.isEmpty());
    EXPECT_TRUE(polls.last().contains(QLatin1String("status= COMPLETED")));
    EXPECT_GE(engine->time() - started, 3.0 * polls.size());

    // The grid is entry 0 and the four pictures follow it, which is why the picture checks start
    // at index 1.
    ASSERT_EQ(app->previewArtworkList.size(), 5u);
    EXPECT_EQ(app->previewArtworkIndex, 0);
    EXPECT_EQ(app->outputTextureList.size(), 5);
    const auto grid = pictureFile(QStringLiteral("image_0.jpg"));
    ASSERT_TRUE(grid);
    EXPECT_EQ(QSize(grid->width(), grid->height()), QSize(1024, 1024)) << "2 x 2 grid";
    const auto thumbnail = pictureFile(QStringLiteral("thumbnail_3.jpg"));
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(QSize(thumbnail->width(), thumbnail->height()), QSize(256, 256));
    const auto& first = app->previewArtworkList[1];
    EXPECT_EQ(first.uid, app->userData->uid);
    EXPECT_EQ(first.seed, 1234);
    // Shown from the artwork's own copy, which no later job writes.
    EXPECT_EQ(first.imageUrl, QStringLiteral("file://") + DataFolder::path() + u'/' + first.id +
                                  QStringLiteral(".jpg"));

    ASSERT_TRUE(waitForUploads());
    const auto stored = store->myArtworkList();
    ASSERT_EQ(stored.size(), 4u);
    const QString today = Dates::format(Dates::now(), QStringLiteral("yyyyMMdd"));
    QStringList keptIds, storedIds;
    for (std::size_t i = 1; i < app->previewArtworkList.size(); ++i)
        keptIds << app->previewArtworkList[i].id;
    for (const auto& artwork : stored) {
        storedIds << artwork.id;
        EXPECT_EQ(artwork.bucketPath, today);
        // Once uploaded, the artwork points to the cloud, while the preview entry above points to
        // the local file. Both local copies must still be there.
        EXPECT_TRUE(artwork.imageUrl.startsWith(cloud->url().toString() +
                                                QStringLiteral("/v1/storage/download/")))
            << artwork.imageUrl.toStdString();
        EXPECT_TRUE(artwork.thumbnailUrl.endsWith(QStringLiteral("t_") + artwork.id +
                                                  QStringLiteral(".jpg")));
        EXPECT_TRUE(DataFolder::exists(artwork.id + QStringLiteral(".jpg")));
        EXPECT_TRUE(DataFolder::exists(QStringLiteral("t_") + artwork.id + QStringLiteral(".jpg")));
    }
    keptIds.sort();
    storedIds.sort();
    EXPECT_EQ(storedIds, keptIds) << "uploads end in any order; the grid is never kept";
    EXPECT_TRUE(waitFor([&] { return myDocuments().size() == 4u; }));
    expectNoToken();
}

TEST_F(JobRoadTest, ArtworksKeepTheConfigurationTheyWereMadeWith) {
    ASSERT_NO_FATAL_FAILURE(startServers(true));
    ASSERT_NO_FATAL_FAILURE(bringUp());
    config(RequestType::TXT2IMG);
    pipeline->GenerateImage(RequestType::TXT2IMG);
    ASSERT_TRUE(waitForJobEnd());
    ASSERT_EQ(app->state(), State::EDITING_IMAGE);
    // The screen edits the live configuration while the uploads run.
    app->getPromptConfig(RequestType::TXT2IMG)->positive_prompt = QStringLiteral("edited later");
    // The edit comes before the uploads are waited for, so a pipeline that read the live
    // configuration when storing would save "edited later".
    ASSERT_TRUE(waitForUploads());
    ASSERT_EQ(store->myArtworkList().size(), 1u);
    EXPECT_EQ(store->myArtworkList()[0].promptConfig.positive_prompt,
              QStringLiteral("a lighthouse at dusk"));
    EXPECT_EQ(app->previewArtworkList[0].promptConfig.positive_prompt,
              QStringLiteral("a lighthouse at dusk"));
}

TEST_F(JobRoadTest, SelfHostedJobReportsProgressAndNeverATaskId) {
    ASSERT_NO_FATAL_FAILURE(startServers(true, 150));
    ASSERT_NO_FATAL_FAILURE(bringUp());
    config(RequestType::TXT2IMG).steps = 12;
    pipeline->GenerateImage(RequestType::TXT2IMG);
    int highest = 0;
    bool taskIdStayedNull = true;
    // The condition also samples on the way. The highest progress has to be caught while the job
    // runs, as it can be back at 0 when the job is over, which the hosted batch test checks.
    ASSERT_TRUE(runFreely([&] {
        highest = std::max(highest, app->createImageProgress);
        // isNull() is stricter here than isEmpty(): an empty id taken from a reply would not be
        // null and would fail the test. Once false, the flag stays false.
        taskIdStayedNull = taskIdStayedNull && app->runpod_task_id.isNull();
        return app->state() != State::CREATING_IMAGE;
    }));
    ASSERT_EQ(app->state(), State::EDITING_IMAGE) << app->server_error_msg.toStdString();
    EXPECT_GT(highest, 0);
    EXPECT_LE(highest, 100);
    EXPECT_TRUE(taskIdStayedNull);
    EXPECT_FALSE(
        log.texts(Log::Level::Info).filter(QStringLiteral("Progress progress = ")).isEmpty());
    EXPECT_EQ(app->previewArtworkList.size(), 1u);
    ASSERT_TRUE(waitForUploads());
    EXPECT_EQ(store->myArtworkList().size(), 1u);
    expectNoToken();
}

TEST_F(JobRoadTest, PictureInputJobsShowTheInputFirstUpscalingDoesNot) {
    ASSERT_NO_FATAL_FAILURE(startServers(true));
    ASSERT_NO_FATAL_FAILURE(bringUp());
    const QString input = inputPicture();
    PromptConfig& img2img = config(RequestType::IMG2IMG);
    img2img.imageInputPath = input;
    // The same size as the input picture; with unequal sides a swap of width and height would show
    // in the entry checked below.
    img2img.width = 64;
    img2img.height = 96;
    pipeline->GenerateImage(RequestType::IMG2IMG);
    ASSERT_TRUE(waitForJobEnd());
    ASSERT_EQ(app->state(), State::EDITING_IMAGE) << app->server_error_msg.toStdString();
    ASSERT_EQ(app->previewArtworkList.size(), 2u);
    EXPECT_EQ(app->previewArtworkIndex, 1);
    const auto& inputEntry = app->previewArtworkList[0];
    // The input was not made by the job, so its entry has neither an id nor a seed and uses the
    // one file as picture and thumbnail.
    EXPECT_TRUE(inputEntry.id.isEmpty());
    EXPECT_EQ(inputEntry.imageUrl, QStringLiteral("file://") + input);
    EXPECT_EQ(inputEntry.thumbnailUrl, inputEntry.imageUrl);
    EXPECT_EQ(QSize(inputEntry.width, inputEntry.height), QSize(64, 96));
    EXPECT_EQ(inputEntry.seed, 0);

    // Runs in the same app after the first job, so the two entries left from that one must be
    // replaced, not added to.
    PromptConfig& upscale = config(RequestType::UPSCALE);
    upscale.imageInputPath = input;
    upscale.scaleBy = 2;
    pipeline->GenerateImage(RequestType::UPSCALE);
    ASSERT_TRUE(waitForJobEnd());
    ASSERT_EQ(app->state(), State::EDITING_IMAGE) << app->server_error_msg.toStdString();
    ASSERT_EQ(app->previewArtworkList.size(), 1u);
    EXPECT_EQ(app->previewArtworkIndex, 0);
    EXPECT_FALSE(app->previewArtworkList[0].id.isEmpty());
}

TEST_F(JobRoadTest, RefusedAndFailedHostedJobsEndInTheErrorState) {
    // sd15-photoreal (4823) runs, sd15-dreamcanvas (5120) has no server that
    // answers, sd15-anime (5207) is no endpoint at all.
    ASSERT_NO_FATAL_FAILURE(startServers(
        false, 1,
        {{"sd15-photoreal", {{"service", "local"}}},
         {"sd15-dreamcanvas", {{"service", "local"}, {"servers", {"http://127.0.0.1:1"}}}}}));
    ASSERT_NO_FATAL_FAILURE(bringUp());

    // Refused at the job request itself, so there is a 404 and never a task id.
    config(RequestType::TXT2IMG).base_model_id = 5207;
    pipeline->GenerateImage(RequestType::TXT2IMG);
    ASSERT_TRUE(waitForJobEnd());
    EXPECT_EQ(app->state(), State::CREATE_IMAGE_ERROR);
    EXPECT_TRUE(app->server_error_msg.contains(QLatin1String("404")))
        << app->server_error_msg.toStdString();
    const auto description = DataFolder::readText(GenerationPipeline::ERROR_FILE);
    ASSERT_TRUE(description);
    const auto json = parseJson(description->toStdString());
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["responseCode"], 404);
    EXPECT_EQ((*json)["method"], "POST");
    EXPECT_TRUE(app->runpod_task_id.isNull());

    // This endpoint exists, so the job is taken on and fails later; the error then comes with the
    // job's status, which ends as failed.
    config(RequestType::TXT2IMG).base_model_id = 5120;
    pipeline->GenerateImage(RequestType::TXT2IMG);
    // Checked before a frame runs: starting a job must clear the message of the one before at
    // once.
    EXPECT_TRUE(app->server_error_msg.isNull());
    ASSERT_TRUE(waitForJobEnd());
    EXPECT_EQ(app->state(), State::CREATE_IMAGE_ERROR);
    EXPECT_EQ(app->createImageStatus, QStringLiteral("failed"));
    EXPECT_FALSE(app->server_error_msg.isEmpty());
    EXPECT_TRUE(store->myArtworkList().empty());
    expectNoToken();
}

TEST_F(JobRoadTest, DiffusionServerGoneMidJobIsTheRequestsError) {
    ASSERT_NO_FATAL_FAILURE(startServers(true, 400));
    ASSERT_NO_FATAL_FAILURE(bringUp());
    config(RequestType::TXT2IMG).steps = 30;
    pipeline->GenerateImage(RequestType::TXT2IMG);
    // Progress above 0 shows that the server is painting, so the kill hits a running job and not
    // one still on its way.
    ASSERT_TRUE(runFreely([&] { return app->createImageProgress > 0; }));
    diffusion->kill();
    ASSERT_TRUE(runFreely([&] { return app->state() != State::CREATING_IMAGE; }));
    EXPECT_EQ(app->state(), State::CREATE_IMAGE_ERROR);
    EXPECT_FALSE(app->server_error_msg.isEmpty());
    EXPECT_TRUE(DataFolder::exists(GenerationPipeline::ERROR_FILE));
    // The progress chain ends with the job.
    const int routines = engine->routineCount();
    // Ten more seconds of engine time. The count may fall as other routines end, but it must not
    // rise, and the state must stay as it is.
    engine->advance(10);
    EXPECT_LE(engine->routineCount(), routines);
    EXPECT_EQ(app->state(), State::CREATE_IMAGE_ERROR);
}

TEST_F(JobRoadTest, ALateReplyOfAnEarlierJobNeverReachesTheNewerOne) {
    ASSERT_NO_FATAL_FAILURE(startServers(true, 100));
    ASSERT_NO_FATAL_FAILURE(bringUp());
    config(RequestType::TXT2IMG).batch_size = 1;
    pipeline->GenerateImage(RequestType::TXT2IMG);
    // The user leaves and starts a batch of two; the first job is still
    // being painted.
    ASSERT_TRUE(runFreely([&] { return engine->time() > 1.0; }));
    app->SetState(State::INPUT_PROMPT);
    // Changes the live configuration while the first job runs. That job must hold its own copy
    // with a batch of 1, which the count at the end relies on.
    config(RequestType::TXT2IMG).batch_size = 2;
    pipeline->GenerateImage(RequestType::TXT2IMG);
    ASSERT_TRUE(runFreely([&] { return app->state() != State::CREATING_IMAGE; }));
    ASSERT_EQ(app->state(), State::EDITING_IMAGE);
    // Had the earlier job's reply landed here, the list would hold its single picture without a
    // grid.
    EXPECT_EQ(app->previewArtworkList.size(), 3u) << "the grid and the batch of two";
    // The earlier job is not lost: it ends unshown and keeps its one
    // picture under the configuration it was started with.
    ASSERT_TRUE(waitForUploads());
    const auto kept = store->myArtworkList();
    // One picture of the first job and two of the second; the grid is not stored.
    EXPECT_EQ(kept.size(), 3u);
    EXPECT_EQ(
        std::count_if(kept.begin(), kept.end(),
                      [](const Artwork& artwork) { return artwork.promptConfig.batch_size == 1; }),
        1);
    // Only the newer job may move the screen on; a second line would mean that the earlier one did
    // so too.
    EXPECT_EQ(log.texts(Log::Level::Info)
                  .filter(QStringLiteral("transistion from CREATING_IMAGE to EDITING_IMAGE"))
                  .size(),
              1);
}

} // namespace
} // namespace Tavelo::Testing
