// Ends of a job the back end gives only by chance, each of which used to
// leave the progress screen waiting for ever or hid what went wrong. The
// cloud server signs in; a scripted back end gives the replies.

#include "support/PipelineFixture.h"
#include "pipeline/ScriptedBackEnd.h"

namespace Tavelo::Testing {
namespace {

using State = AppManager::State;
using Reply = ScriptedBackEnd::Reply;

// Accepts the job under the id job-1 without finishing it. Sent as the reply to request 0, it
// makes the requests that follow status reads, which the scripts below then answer by index.
const QByteArray IN_QUEUE = R"({"delayTime":0,"executionTime":0,"id":"job-1","status":"IN_QUEUE"})";

class JobFaultTest : public PipelineFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startServers(false));
        pace = 200; // the scripted replies come at once
    }

    // Brings the app up signed in, starts one job and comes back when it has ended, so callers
    // check only the outcome. A failed ASSERT in here leaves just this helper; callers wrap it in
    // ASSERT_NO_FATAL_FAILURE so that the test stops too.
    void generateAgainst(ScriptedBackEnd& backEnd) {
        ASSERT_NO_FATAL_FAILURE(bringUp(QUrl(backEnd.baseUrl())));
        config(RequestType::TXT2IMG);
        started = engine->time();
        pipeline->GenerateImage(RequestType::TXT2IMG);
        ASSERT_TRUE(waitForJobEnd());
    }

    double started = 0;
};

TEST_F(JobFaultTest, AStatusBeyondTheFourNamedEndsTheJobWithAMessage) {
    for (const char* status : {"CANCELLED", "TIMED_OUT"}) {
        ScriptedBackEnd backEnd([&](int index, const QByteArray&) {
            // The raw strings stop inside the JSON quotes and the status goes between them:
            // CANCELLED gives {"id":"job-1","status":"CANCELLED","error":"worker lost"}. The
            // QByteArray is needed because two char pointers cannot be added.
            return index == 0 ? Reply{200, IN_QUEUE}
                              : Reply{200, QByteArray(R"({"id":"job-1","status":")") + status +
                                               R"(","error":"worker lost"})"};
        });
        ASSERT_NO_FATAL_FAILURE(generateAgainst(backEnd));
        EXPECT_EQ(app->state(), State::CREATE_IMAGE_ERROR) << status;
        EXPECT_EQ(app->server_error_msg,
                  QStringLiteral("The job ended with the status %1: worker lost")
                      .arg(QLatin1String(status)));
        // The back end lives for one turn of the loop, so the modules that talk to it must go down
        // before it does and before the next bringUp().
        tearDownModules();
    }
}

TEST_F(JobFaultTest, StatusReadsFailingInARowGiveUpAfterTheBound) {
    ScriptedBackEnd backEnd([](int index, const QByteArray&) {
        return index == 0 ? Reply{200, IN_QUEUE} : Reply{503, R"({"error":"busy"})"};
    });
    ASSERT_NO_FATAL_FAILURE(generateAgainst(backEnd));
    EXPECT_EQ(app->state(), State::CREATE_IMAGE_ERROR);
    EXPECT_TRUE(app->server_error_msg.contains(QLatin1String("503")))
        << app->server_error_msg.toStdString();
    // One job request and then the failed reads: a smaller count means giving up early, a larger
    // one a read past the bound.
    EXPECT_EQ(backEnd.requests.size(), 1 + GenerationPipeline::MAX_FAILED_POLLS);
    EXPECT_GE(engine->time() - started,
              GenerationPipeline::POLL_DELAY_SECONDS * GenerationPipeline::MAX_FAILED_POLLS);
    expectNoToken();
}

TEST_F(JobFaultTest, AFailedReadBetweenGoodOnesStartsTheCountAfresh) {
    // Failures one short of the bound, a good read, and again: the job goes on
    // to its end.
    constexpr int RUN = GenerationPipeline::MAX_FAILED_POLLS;
    ScriptedBackEnd backEnd([](int index, const QByteArray&) {
        if (index == 0)
            return Reply{200, IN_QUEUE};
        // With a bound of 5, requests 1 to 4 fail, 5 is good, 6 to 9 fail and 10 ends the job.
        // That makes 8 failures, so a count that the good read did not reset would have given up
        // before request 10.
        if (index < 2 * RUN)
            return index % RUN == 0 ? Reply{200, R"({"id":"job-1","status":"IN_PROGRESS"})"}
                                    : Reply{500, "oops"};
        return Reply{200, R"({"id":"job-1","status":"FAILED","error":"out of memory"})"};
    });
    ASSERT_NO_FATAL_FAILURE(generateAgainst(backEnd));
    EXPECT_EQ(backEnd.requests.size(), 2 * RUN + 1);
    EXPECT_EQ(app->server_error_msg, QStringLiteral("out of memory"));
    EXPECT_EQ(app->createImageStatus, QStringLiteral("failed"));
}

TEST_F(JobFaultTest, RepliesThatAreNotTheirRecordAreFailedCalls) {
    struct Case {
        QByteArray jobReply;
        State state;
    };
    // Text that is not JSON, an id that is a number, and an array in place of an object. The code
    // is 200 in each case, so only reading the body can turn the reply down.
    for (const auto& [jobReply, expected] :
         {Case{"<html>gateway</html>", State::CREATE_IMAGE_ERROR},
          Case{R"({"id":7,"status":"IN_QUEUE"})", State::CREATE_IMAGE_ERROR},
          Case{R"([1,2])", State::CREATE_IMAGE_ERROR}}) {
        ScriptedBackEnd backEnd([&](int, const QByteArray&) { return Reply{200, jobReply}; });
        ASSERT_NO_FATAL_FAILURE(generateAgainst(backEnd));
        EXPECT_EQ(app->state(), expected) << jobReply.toStdString();
        EXPECT_EQ(app->server_error_msg, QStringLiteral("The back end's answer could not be read"));
        EXPECT_EQ(backEnd.requests.size(), 1);
        tearDownModules();
    }
    // A status read that cannot be read counts as a failed read.
    ScriptedBackEnd backEnd([](int index, const QByteArray&) {
        return index == 0   ? Reply{200, IN_QUEUE}
               : index == 1 ? Reply{200, "{not json"}
                            : Reply{200, R"({"id":"job-1","status":"FAILED","error":"e"})"};
    });
    ASSERT_NO_FATAL_FAILURE(generateAgainst(backEnd));
    // The job request, the unreadable read and the read that ends the job; two requests would mean
    // that the bad read had ended it.
    EXPECT_EQ(backEnd.requests.size(), 3);
}

TEST_F(JobFaultTest, ATokenThatNeverArrivesEndsTheJob) {
    ScriptedBackEnd backEnd([](int, const QByteArray&) { return Reply{200, IN_QUEUE}; });
    // Nobody signed in: the token fetch fails and the token stays away.
    ASSERT_NO_FATAL_FAILURE(bringUp(QUrl(backEnd.baseUrl()), false));
    // generateAgainst() signs in, so its steps are written out here after a bringUp() that does
    // not.
    config(RequestType::TXT2IMG);
    started = engine->time();
    pipeline->GenerateImage(RequestType::TXT2IMG);
    ASSERT_TRUE(waitForJobEnd());
    EXPECT_EQ(app->state(), State::CREATE_IMAGE_ERROR);
    EXPECT_EQ(app->server_error_msg, QStringLiteral("The sign-in token did not arrive in time"));
    EXPECT_GE(engine->time() - started, GenerationPipeline::TOKEN_WAIT_SECONDS);
    // The job request waits for the token, so without one nothing may reach the back end.
    EXPECT_TRUE(backEnd.requests.isEmpty());
}

TEST_F(JobFaultTest, TheJobBodyIsWrittenBeforeEachJobRequest) {
    ScriptedBackEnd backEnd([](int, const QByteArray&) {
        // The first reply already ends the job and its id is empty, so no poll may follow and
        // requests[0] is the job request itself.
        return Reply{200, R"({"id":"","status":"FAILED","error":"queue full"})"};
    });
    ASSERT_NO_FATAL_FAILURE(generateAgainst(backEnd));
    EXPECT_EQ(app->server_error_msg, QStringLiteral("queue full"));
    const auto written = DataFolder::readBytes(GenerationPipeline::REQUEST_FILE);
    ASSERT_TRUE(written);
    ASSERT_EQ(backEnd.requests.size(), 1);
    EXPECT_EQ(*written, backEnd.requests[0]);
    // The progress chain never started: no task id came back.
    EXPECT_TRUE(app->runpod_task_id.isEmpty());
}

} // namespace
} // namespace Tavelo::Testing
