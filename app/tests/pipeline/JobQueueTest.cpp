// The job queue's ends that a user cannot bring about on purpose: a cancel
// that reaches a job just as it finished, or before the job left the app, a
// stored job the back end no longer has or no longer lists, jobs across a
// sign-out and the next sign-in, a self-hosted batch whose server's progress
// starts again for each picture, and the back end's per-user limit.

#include "pipeline/ScriptedBackEnd.h"
#include "support/PipelineFixture.h"

#include <QBuffer>
#include <QImage>

namespace Tavelo::Testing {
namespace {

using Status = GenerationJob::Status;
using Reply = ScriptedBackEnd::Reply;

// A diffusion server's answer with one picture, as the self-hosted route
// relays it and the hosted job service holds it as its output.
QByteArray picturesReply() {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The base64 text goes between the quotes of the one array entry. info is a string that itself
    // holds JSON, not an object.
    return R"({"images":[")" + png.toBase64() + R"("],"parameters":{},"info":"{}"})";
}

QByteArray completedReply() {
    return R"({"id":"job-1","status":"COMPLETED","output":)" + picturesReply() + "}";
}

class JobQueueTest : public PipelineFixture {
protected:
    // Starts a job and lets it go on off the screen. The job is taken from shownJob() before
    // keepWorking(), and the tests then follow its own status rather than the app state.
    GenerationJob* startUnshown() {
        config(RequestType::TXT2IMG);
        pipeline->GenerateImage(RequestType::TXT2IMG);
        GenerationJob* job = pipeline->shownJob();
        pipeline->keepWorking();
        return job;
    }
    int artworks() const { return int(store->myArtworkList().size()); }
    // The next case of a table starts as a fresh install would.
    void forgetTheRun() {
        // The modules go down first, so that anything they store on the way out is wiped with the
        // rest.
        tearDownModules();
        prefs->deleteAll();
        prefs->save();
    }
};

TEST_F(JobQueueTest, ACancelKeepsAFinishedJobsPicturesAndLandsNothingOfARunningOne) {
    ASSERT_NO_FATAL_FAILURE(startServers(false));
    pace = 200;
    struct Case {
        const char* name;
        QByteArray cancelReply;
        Status end;
        int artworks;
        QString statusText;
    };
    const QList<Case> cases = {
        {"finished first", R"({"id":"job-1","status":"COMPLETED"})", Status::Finished, 1,
         GenerationPipeline::CANCEL_TOO_LATE_NOTE},
        {"still running", R"({"id":"job-1","status":"CANCELLED"})", Status::Cancelled, 0,
         QStringLiteral("Cancelled")},
    };
    for (const Case& each : cases) {
        // Set by the back end's callback, which holds it by reference, so it is declared before
        // the back end and outlives it.
        bool cancelSeen = false;
        ScriptedBackEnd backEnd([&](int index, const QByteArray& body) {
            if (index == 0)
                return Reply{200, R"({"id":"job-1","status":"IN_QUEUE","position":2})"};
            // The cancel call is told by its body, not its index: how many polls come before it
            // depends on timing.
            if (body.contains(R"("api_name":"cancel")")) {
                cancelSeen = true;
                return Reply{200, each.cancelReply};
            }
            // Once cancelled, a poll would bring the pictures: only the
            // cancel's answer may decide whether they land.
            return cancelSeen ? Reply{200, completedReply()}
                              : Reply{200, R"({"id":"job-1","status":"IN_PROGRESS"})"};
        });
        ASSERT_NO_FATAL_FAILURE(bringUp(QUrl(backEnd.baseUrl())));
        GenerationJob* job = startUnshown();
        // The script says IN_PROGRESS only to polls, so a Running job is one that the back end has
        // already accepted under an id that the cancel can name.
        ASSERT_TRUE(runPaced([&] { return job->status() == Status::Running; })) << each.name;
        pipeline->cancel(job);
        ASSERT_TRUE(runPaced([&] { return !job->unfinished(); })) << each.name;
        EXPECT_EQ(job->status(), each.end) << each.name;
        EXPECT_EQ(job->statusText(), each.statusText) << each.name;
        // Uploads are over before the count, or the expected 0 could hold merely because a picture
        // was still on its way.
        ASSERT_TRUE(waitForUploads());
        EXPECT_EQ(artworks(), each.artworks) << each.name;
        EXPECT_EQ(job->artworkIds().size(), each.artworks) << each.name;
        // Nothing follows the job after its end.
        const auto requests = backEnd.requests.size();
        engine->advance(10 * GenerationPipeline::POLL_DELAY_SECONDS);
        EXPECT_EQ(backEnd.requests.size(), requests) << each.name;
        forgetTheRun();
    }
}

// The parameter picks the route: true is the self-hosted one, false the hosted job service.
class StoredJobTest : public JobQueueTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StoredJobTest, AJobTheBackEndDoesNotKnowIsDroppedWithALineAndAnEntry) {
    const bool selfHosted = GetParam();
    ASSERT_NO_FATAL_FAILURE(startServers(selfHosted));
    {
        // This queue plays an earlier run of the app. The block ends it before bringUp() starts
        // the app's own queue, which must find the job in what was stored.
        JobQueue stored;
        auto* job = new GenerationJob(PromptConfig(RequestType::TXT2IMG), selfHosted);
        job->setRemoteId(QStringLiteral("no-such-job"));
        job->setEndpoint(QStringLiteral("ep-photoreal"));
        job->setStatus(Status::Queued);
        stored.add(job);
    }
    ASSERT_NO_FATAL_FAILURE(bringUp());
    ASSERT_TRUE(runPaced([&] { return pipeline->jobs()->list().size() == 1; }));
    GenerationJob* job = pipeline->jobs()->list().first();
    ASSERT_TRUE(runPaced([&] { return !job->unfinished(); }));
    EXPECT_EQ(job->status(), Status::Unavailable) << job->statusText().toStdString();
    EXPECT_EQ(job->statusText(), QStringLiteral("This job is no longer available"));
    const QList<Log::Line> lines = log.lines();
    // The log names the job by the app's own id, not by the remote one that the back end failed to
    // find.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const Log::Line& line) {
        return line.text.contains(QLatin1String("no longer has the job ") + job->id());
    }));
    EXPECT_EQ(pipeline->jobs()->unfinishedCount(), 0);
}

TEST_F(JobQueueTest, AStoredJobTheBackEndDoesNotListIsDroppedWithoutAPoll) {
    ASSERT_NO_FATAL_FAILURE(startServers(false));
    pace = 200;
    struct Case {
        const char* name;
        Reply list;
        bool gonePolled;
    };
    const QList<Case> cases = {
        {"listed",
         {200, R"({"jobs":[{"id":"job-kept","route":"run_runpod","status":"IN_PROGRESS",)"
               R"("createdAt":1766680000000}]})"},
         false},
        // A back end without the list: each job's poll tells.
        {"no list", {404, R"({"error":{"code":"not-found","message":"no such route"}})"}, true},
    };
    for (const Case& each : cases) {
        {
            JobQueue stored;
            for (const char* remoteId : {"job-kept", "job-gone"}) {
                auto* job = new GenerationJob(PromptConfig(RequestType::TXT2IMG), false);
                job->setRemoteId(QLatin1String(remoteId));
                job->setEndpoint(QStringLiteral("sd15-photoreal"));
                job->setStatus(Status::Queued);
                stored.add(job);
            }
        }
        bool gonePolled = false;
        ScriptedBackEnd backEnd([&](int, const QByteArray& body) {
            // In this script an empty body marks the request for the list; the polls are told
            // apart by the job id in their bodies.
            if (body.isEmpty())
                return each.list;
            if (body.contains("job-gone")) {
                gonePolled = true;
                return Reply{404, R"({"error":{"code":"not-found","message":"no such job"}})"};
            }
            // What is left is job-kept, which finishes with one picture; that is the single
            // artwork counted below.
            return Reply{200, completedReply()};
        });
        ASSERT_NO_FATAL_FAILURE(bringUp(QUrl(backEnd.baseUrl())));
        // The size is checked as well because an empty list, before the stored jobs are read, also
        // has no unfinished ones.
        ASSERT_TRUE(runPaced([&] {
            return pipeline->jobs()->list().size() == 2 && pipeline->jobs()->unfinishedCount() == 0;
        })) << each.name;
        for (GenerationJob* job : pipeline->jobs()->list())
            EXPECT_EQ(job->status(), job->remoteId() == QLatin1String("job-kept")
                                         ? Status::Finished
                                         : Status::Unavailable)
                << each.name << " " << job->statusText().toStdString();
        // Both cases end with the same statuses, so this flag alone shows whether the list or a
        // poll dropped job-gone.
        EXPECT_EQ(gonePolled, each.gonePolled) << each.name;
        ASSERT_TRUE(waitForUploads());
        EXPECT_EQ(artworks(), 1) << each.name;
        forgetTheRun();
    }
}

// Names the two runs by route, with the endings /Hosted and /SelfHosted, in place of the bare
// indexes 0 and 1 in reports and filters.
INSTANTIATE_TEST_SUITE_P(Routes, StoredJobTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& route) {
                             return route.param ? "SelfHosted" : "Hosted";
                         });

// Runs on both routes because they differ in what a sent job brings back: the self-hosted request
// gets the pictures in its own answer, the hosted one a job record to poll.
class CancelBeforeSendingTest : public JobQueueTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CancelBeforeSendingTest, AJobCancelledWhileItsTokenIsOnItsWayIsNeverSent) {
    const bool selfHosted = GetParam();
    ASSERT_NO_FATAL_FAILURE(startServers(selfHosted));
    pace = 200;
    // Had the job gone out, it would have been answered as if it ran.
    ScriptedBackEnd backEnd([&](int, const QByteArray& body) {
        // The word comes from the prompt, so a body that has it is the job request itself. Other
        // calls, such as a cancel, get the 404.
        if (body.contains("lighthouse"))
            return Reply{200, selfHosted ? picturesReply()
                                         : QByteArray(R"({"id":"job-1","status":"IN_QUEUE"})")};
        return Reply{404, R"({"error":{"code":"not-found","message":"no such job"}})"};
    });
    ASSERT_NO_FATAL_FAILURE(bringUp(QUrl(backEnd.baseUrl())));
    config(RequestType::TXT2IMG);
    pipeline->GenerateImage(RequestType::TXT2IMG);
    GenerationJob* job = pipeline->shownJob();
    // The status is already Sent although no frame has run since GenerateImage(), so cancel()
    // comes while the token is still awaited.
    ASSERT_EQ(job->status(), Status::Sent);
    pipeline->cancel(job);
    ASSERT_TRUE(waitForJobEnd());
    EXPECT_EQ(job->status(), Status::Cancelled) << job->statusText().toStdString();
    EXPECT_EQ(app->state(), AppManager::State::CREATE_IMAGE_ERROR);
    EXPECT_EQ(app->server_error_msg, QStringLiteral("The job was cancelled"));
    engine->advance(10 * GenerationPipeline::POLL_DELAY_SECONDS);
    ASSERT_TRUE(waitForUploads());
    EXPECT_EQ(artworks(), 0);
    // Other requests may arrive; what must not is one that carries the prompt.
    for (const QByteArray& request : backEnd.requests)
        EXPECT_FALSE(request.contains("lighthouse")) << request.left(200).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Routes, CancelBeforeSendingTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& route) {
                             return route.param ? "SelfHosted" : "Hosted";
                         });

TEST_F(JobQueueTest, ASignOutStopsFollowingJobsAndTheNextSignInTakesThemUp) {
    ASSERT_NO_FATAL_FAILURE(startServers(false));
    pace = 200;
    bool finish = false;
    ScriptedBackEnd backEnd([&](int index, const QByteArray&) {
        if (index == 0)
            return Reply{200, R"({"id":"job-1","status":"IN_QUEUE"})"};
        return finish ? Reply{200, completedReply()}
                      : Reply{200, R"({"id":"job-1","status":"IN_PROGRESS"})"};
    });
    ASSERT_NO_FATAL_FAILURE(bringUp(QUrl(backEnd.baseUrl())));
    GenerationJob* job = startUnshown();
    ASSERT_TRUE(runPaced([&] { return job->status() == Status::Running; }));

    // Shared and captured by value, because a failed ASSERT below returns before unsubscribe() and
    // the listener would then outlive a local flag.
    const auto signedOut = std::make_shared<bool>(false);
    const int listener = AuthManager::onSignedOut.subscribe([signedOut] { *signedOut = true; });
    auth->OnCommonLogout();
    ASSERT_TRUE(waitFor([&] { return *signedOut; }));
    AuthManager::onSignedOut.unsubscribe(listener);
    const auto polls = backEnd.requests.size();
    engine->advance(10 * GenerationPipeline::POLL_DELAY_SECONDS);
    EXPECT_EQ(backEnd.requests.size(), polls);
    // The job is left as it was, neither failed nor cancelled, so that the next sign-in can take
    // it up.
    EXPECT_EQ(job->status(), Status::Running);

    finish = true;
    // Emptied so that the uid compared at the end can only come from the new sign-in.
    app->userData.reset();
    auth->OnGuestLogin();
    // The pointer from before the sign-out is still used: the queue must keep the same job object
    // from one session to the next.
    ASSERT_TRUE(runPaced([&] { return !job->unfinished(); }));
    EXPECT_EQ(job->status(), Status::Finished) << job->statusText().toStdString();
    ASSERT_TRUE(waitForUploads());
    EXPECT_EQ(artworks(), 1);
    EXPECT_EQ(store->myArtworkList().front().uid, app->userData->uid);
}

TEST_F(JobQueueTest, ASelfHostedBatchsProgressNeverGoesBack) {
    ASSERT_NO_FATAL_FAILURE(startServers(true, 40));
    ASSERT_NO_FATAL_FAILURE(bringUp());
    config(RequestType::TXT2IMG).batch_size = 4;
    pipeline->GenerateImage(RequestType::TXT2IMG);
    // Starts with 0 so last() has something to read; a value is added only when it differs from
    // the one before.
    QList<int> shown{0};
    // The condition doubles as the sampler: it notes the progress each time it is asked whether
    // the job is over.
    ASSERT_TRUE(runFreely([&] {
        if (app->createImageProgress != shown.last())
            shown.append(app->createImageProgress);
        return app->state() != AppManager::State::CREATING_IMAGE;
    }));
    EXPECT_EQ(app->state(), AppManager::State::EDITING_IMAGE)
        << app->server_error_msg.toStdString();
    // Asks for at least two changes, since a list such as 0,100 would be sorted without proving
    // anything.
    EXPECT_GT(shown.size(), 2);
    QStringList seen;
    for (const int percent : shown)
        seen.append(QString::number(percent));
    // Four pictures that each count from the start would give something like 0,50,90,10, which is
    // not sorted; equal or rising values pass.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << seen.join(u',').toStdString();
}

TEST_F(JobQueueTest, TheSelfHostedLimitsRefusalIsShownWithItsNumber) {
    ASSERT_NO_FATAL_FAILURE(startServers(true));
    pace = 200;
    const QString limit =
        QStringLiteral("You already have 8 pictures being made: wait for one to finish");
    ScriptedBackEnd backEnd([&](int, const QByteArray&) {
        return Reply{429,
                     R"({"error":{"code":"too-many-jobs","message":")" + limit.toUtf8() + R"("}})"};
    });
    ASSERT_NO_FATAL_FAILURE(bringUp(QUrl(backEnd.baseUrl())));
    config(RequestType::TXT2IMG);
    pipeline->GenerateImage(RequestType::TXT2IMG);
    ASSERT_TRUE(waitForJobEnd());
    EXPECT_EQ(app->state(), AppManager::State::CREATE_IMAGE_ERROR);
    // The server's sentence reaches the user word for word, without the code 429 or other text
    // around it.
    EXPECT_EQ(app->server_error_msg, limit);
    EXPECT_EQ(pipeline->jobs()->list().first()->status(), Status::Failed);
}

} // namespace
} // namespace Tavelo::Testing
