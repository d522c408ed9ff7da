/*
 * Pins both sides of the exchange with the back ends: recorded replies are parsed into typed
 * records, and requests are rendered as exact JSON texts, addresses and headers. fromJsonText()
 * yields either a record or a message, so ok() is asserted before a record is read through the
 * arrow. Parsing goes in two stages, first the JSON and then the record, and the message tells
 * which one failed.
 */
#include "generation/BackEndCalls.h"
#include "generation/GenerationFixture.h"
#include "platform/Json.h"

namespace Tavelo::Testing {
namespace {

using Wire = AiData;

TEST(WireReplies, JobServiceRepliesAsRecorded) {
    const auto queued =
        Wire::RunpodResponseData::fromJsonText(readGenerationData("replies/runpod_in_queue.json"));
    ASSERT_TRUE(queued.ok()) << queued.message().toStdString();
    EXPECT_EQ(queued->status, "IN_QUEUE");
    EXPECT_EQ(queued->id, "7f3c5c1e-1f7a-4b8e-9c1d-2a6c0d0e9b11");
    EXPECT_EQ(queued->error, ""); // missing: stays empty, never null
    EXPECT_EQ(queued->delayTime, 0);
    EXPECT_FALSE(queued->output.has_value());

    const auto failed =
        Wire::RunpodResponseData::fromJsonText(readGenerationData("replies/runpod_failed.json"));
    ASSERT_TRUE(failed.ok());
    EXPECT_EQ(failed->status, "FAILED");
    EXPECT_NE(failed->error.find("CUDA out of memory"), std::string::npos);
    EXPECT_EQ(failed->executionTime, 1503);

    const auto done =
        Wire::RunpodResponseData::fromJsonText(readGenerationData("replies/runpod_completed.json"));
    ASSERT_TRUE(done.ok()) << done.message().toStdString();
    EXPECT_EQ(done->status, "COMPLETED");
    // Both optionals must be filled before the images are read; ASSERT leaves the test here rather
    // than let the next lines dereference an empty one.
    ASSERT_TRUE(done->output && done->output->images);
    EXPECT_EQ(done->output->images->size(), 2u);
    // Images arrive as base64 text; decoding the first one must give input.png byte for byte.
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(done->output->images->at(0))),
              QByteArray::fromStdString(readGenerationData("input.png")));
    EXPECT_EQ(done->output->parameters->seed, 1234567);
    EXPECT_EQ(done->output->parameters->override_settings->CLIP_stop_at_last_layers, 2);
}

TEST(WireReplies, SelfHostedRepliesAsRecorded) {
    const auto image = Wire::StableDiffusionImageData::fromJsonText(
        readGenerationData("replies/run_image_data.json"));
    ASSERT_TRUE(image.ok()) << image.message().toStdString();
    EXPECT_EQ(image->images->size(), 1u);
    EXPECT_EQ(image->parameters->seed, -1);
    EXPECT_FALSE(image->parameters->override_settings.has_value());
    // info is itself JSON but is kept as plain text, so the seed 987654321 can only be had by
    // parsing it again, while parameters holds -1.
    EXPECT_EQ(image->info, R"({"seed": 987654321})");

    const auto running = Wire::StableDiffusionProgressData::fromJsonText(
        readGenerationData("replies/progress_running.json"));
    ASSERT_TRUE(running.ok());
    // The progress is not derived from the step counts: 10 of 20 steps would be 0.5, while the
    // record holds 0.51.
    EXPECT_FLOAT_EQ(running->progress, 0.51f);
    EXPECT_EQ(running->state.sampling_step, 10);
    EXPECT_EQ(running->state.sampling_steps, 20);
    EXPECT_EQ(running->state.job, "job 1/1");
    EXPECT_FALSE(running->textinfo.has_value());

    const auto idle = Wire::StableDiffusionProgressData::fromJsonText(
        readGenerationData("replies/progress_idle.json"));
    ASSERT_TRUE(idle.ok());
    EXPECT_EQ(idle->textinfo, "Waiting...");
}

TEST(WireReplies, RepliesThatAreNotTheirRecordFail) {
    // The first two cases fail as JSON, the others as a record. 5000000000 is valid JSON but
    // exceeds 2147483647, the largest signed 32-bit integer, and is refused rather than truncated.
    const struct {
        const char* what;
        std::string text;
        QString message;
    } cases[] = {
        {"an error page", readGenerationData("replies/error_page.html"), "The reply is not JSON"},
        {"empty", "", "The reply is not JSON"},
        {"an array", "[]",
         "The reply is not a RunpodResponseData: RunpodResponseData is not a JSON object"},
        {"status as a number", R"({"status":3})",
         "The reply is not a RunpodResponseData: \"status\" is not a text"},
        {"output as a text", R"({"status":"COMPLETED","output":"done"})",
         "The reply is not a RunpodResponseData: output is not a JSON object"},
        {"a delay beyond 32 bits", R"({"delayTime":5000000000})",
         "The reply is not a RunpodResponseData: \"delayTime\" is not a 32-bit integer"},
    };
    for (const auto& c : cases) {
        const auto reply = Wire::RunpodResponseData::fromJsonText(c.text);
        EXPECT_FALSE(reply.ok()) << c.what;
        EXPECT_EQ(reply.message(), c.message) << c.what;
    }
    // Null where a text is expected keeps the default.
    const auto nulls = Wire::RunpodResponseData::fromJsonText(R"({"error":null,"output":null})");
    // Null is accepted for both fields, unlike a value of the wrong type such as "output":"done",
    // which fails the whole record.
    ASSERT_TRUE(nulls.ok());
    EXPECT_EQ(nulls->error, "");
}

TEST(WireRequests, BodiesOfPollsAndPictureInfo) {
    Wire::ProgressParameters poll;
    // Unset ids are written as empty texts and not left out, and the keys must keep their order
    // because the body is compared as a string.
    EXPECT_EQ(poll.toJsonText(),
              R"({"api_name":"progress","runpod_task_id":"","runpod_endpoint":""})");
    poll.runpod_task_id = "job-1";
    poll.runpod_endpoint = "ep-photoreal";
    EXPECT_EQ(
        poll.toJsonText(),
        R"({"api_name":"progress","runpod_task_id":"job-1","runpod_endpoint":"ep-photoreal"})");

    PngInfoParameters info;
    // Here an unset image is written as null, not as an empty text.
    EXPECT_EQ(info.toJsonText(), R"({"image":null})");

    Wire::Img2ImgParameters defaults;
    expectMatchesGolden(defaults.toJsonText(), "img2img_defaults.json");
}

TEST(WireRequests, AddressesAndHeaders) {
    EXPECT_EQ(BackEndCalls::backEndUrl("https://api.example/fn", BackEndCalls::PATH_RUN_RUNPOD),
              QUrl("https://api.example/fn/run_runpod"));
    EXPECT_EQ(BackEndCalls::pngInfoUrl("192.168.1.20"),
              QUrl("http://192.168.1.20:7860/sdapi/v1/png-info"));
    EXPECT_EQ(BackEndCalls::pngInfoUrl("http://127.0.0.1:9000"),
              QUrl("http://127.0.0.1:9000/sdapi/v1/png-info"));
    // The blank before text/plain is part of the compared value, and the token follows "Bearer "
    // unchanged.
    const BackEndCalls::Headers expected{{"Content-Type", "application/json"},
                                         {"Accept", " text/plain"},
                                         {"Authorization", "Bearer tok.en"}};
    EXPECT_EQ(BackEndCalls::requestHeaders("tok.en"), expected);
}

} // namespace
} // namespace Tavelo::Testing
