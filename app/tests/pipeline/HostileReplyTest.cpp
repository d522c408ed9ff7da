// Replies a self-hosted diffusion server may give when it is not the one
// the app expects: far more pictures than the job asked for, a reply or a
// picture of hundreds of megabytes, bytes that are no picture. The cloud
// server signs in and keeps the artworks; a scripted back end gives the
// replies.

#include "generation/RequestDescription.h"
#include "support/PipelineFixture.h"
#include "pipeline/ScriptedBackEnd.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <sys/resource.h>

namespace Tavelo::Testing {
namespace {

using State = AppManager::State;
using Reply = ScriptedBackEnd::Reply;

// Step 1 of 2, in agreement with the progress of 0.5.
const QByteArray PROGRESS =
    R"({"progress":0.5,"eta_relative":1.0,"state":{"sampling_step":1,"sampling_steps":2}})";

// Encodes the picture and returns it as base64, the form in which pictures travel inside the JSON
// replies. BMP is passed where a test needs a real image in a format the app refuses.
QByteArray pictureText(const QImage& image, const char* format = "PNG") {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toBase64();
}

// A single flat colour compresses to very little, so even thousands of copies or a 9000 px wide
// row make short texts, and the size limits on text do not get in the way of what is tested.
QByteArray plainPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    return pictureText(image);
}

// A picture whose PNG is about as large as a diffusion server's.
QByteArray paintedPicture(int side, quint32 seed) {
    // Noise hardly compresses: 640 × 640 pixels of three bytes are about 1.2 MB, or 1.6 MB as
    // base64. The fixed seed makes the same picture on each run.
    QRandomGenerator random(seed);
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // RGB32 expects 0xff in the top byte, so it is forced over the random bits.
        for (int x = 0; x < side; ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    return pictureText(image);
}

// Puts the texts between quotes as they are, so they must hold nothing that JSON would escape. Two
// texts a and b give ["a","b"], but an empty list gives [""], one empty text; a test that wants an
// empty array has to replace that.
QByteArray imagesReply(const QList<QByteArray>& texts) {
    return R"({"images":[")" + texts.join(R"(",")") +
           R"("],"parameters":{"seed":1234},"info":"{}"})";
}

// The most this process has held resident, in kilobytes.
long peakKilobytes() {
    // This mark does not fall when memory is freed, so callers can compare two readings but cannot
    // learn the present use from one.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs whole generation jobs against a scripted back end. A test starts the servers, creates the
// back end, brings the modules up with its address and then generates; the back end has to exist
// first because its address is known only then.
class HostileReplyTest : public PipelineFixture {
protected:
    void SetUp() override {
        pace = 200; // the scripted replies come at once
    }
    // The artworks' document writes end before the modules go: a call cut
    // off with its client never ends, and would hold the next test's clock.
    void TearDown() override { settle(); }
    void settle() {
        EXPECT_TRUE(waitFor([] { return Engine::pendingOperations() == 0; }));
    }

    // Jobs go to `backEnd`, which answers the progress polls as a server at
    // work and the job with `reply`.
    static ScriptedBackEnd::Answer answering(Reply reply) {
        // The reply is captured by value, so the answer does not depend on the argument's
        // lifetime. Polls are told apart by their body and not by their order, as their number
        // depends on timing.
        return [reply](int, const QByteArray& body) {
            return body.contains(R"("api_name":"progress")") ? Reply{200, PROGRESS} : reply;
        };
    }

    // A fatal failure in here returns from this function alone, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void start(ScriptedBackEnd& backEnd, int batch) {
        ASSERT_NO_FATAL_FAILURE(bringUp(QUrl(backEnd.baseUrl())));
        config(RequestType::TXT2IMG).batch_size = batch;
        pipeline->GenerateImage(RequestType::TXT2IMG);
    }

    // The "response= " line: a bounded beginning of the reply and its size.
    void expectBoundedResponseLine(qint64 replyBytes) {
        // Expects exactly one such line since the log was last cleared, hence one job per check.
        const QStringList lines = log.texts(Log::Level::Info).filter(QStringLiteral("response= "));
        ASSERT_EQ(lines.size(), 1);
        const QString& line = lines[0];
        // The 40 characters are room for what surrounds the excerpt: "response= " takes 10, and an
        // ending such as "… (8192000 bytes)" takes 17.
        EXPECT_LE(line.size(), LOGGED_REPLY_BYTES + 40);
        if (replyBytes > LOGGED_REPLY_BYTES) {
            EXPECT_TRUE(line.endsWith(QStringLiteral("… (%1 bytes)").arg(replyBytes)))
                << line.right(60).toStdString();
        }
        for (const auto& any : log.lines())
            EXPECT_LE(any.text.size(), 4 * LOGGED_REPLY_BYTES) << any.text.left(80).toStdString();
    }
};

TEST_F(HostileReplyTest, RepliesBeyondTheJobOrTheBoundsAreCutOrRefused) {
    ASSERT_NO_FATAL_FAILURE(startServers(true));
    // The test's own limits, 4,194,304 bytes for a reply and 262,144 for the text of one picture.
    // They are put into each new pipeline below.
    constexpr qint64 REPLY_CAP = 4 << 20;
    constexpr qint64 PICTURE_TEXT_CAP = 256 << 10;
    const QByteArray small = plainPicture(8, 8);
    const QByteArray bmp = pictureText(QImage(8, 8, QImage::Format_RGB32), "BMP");
    // Four characters over the limit keep the length a multiple of four, so the text is still
    // well-formed base64 and its size is what the expected message names.
    const QByteArray overlong = QByteArray(PICTURE_TEXT_CAP + 4, 'A');
    struct Case {
        const char* name;
        int batch;
        Reply reply;
        State state;
        std::size_t kept;    // artworks stored
        std::size_t preview; // entries the viewer shows
        QString message;     // server_error_msg
        QString warning = {};
    };
    // Begins the message when none of the pictures is usable. The reason that follows is that of
    // the first one, even where three are bad.
    const QString unreadable = QStringLiteral("None of the job's pictures could be read. ");
    // The reply has to stay under the 4 MiB limit to be cut instead of refused, which leaves about
    // 419 bytes for each picture's text.
    const QList<QByteArray> tenThousand(10000, small);
    // With a batch above one, a grid comes before the pictures; it is shown but not stored. A
    // batch of two thus stores 2 and shows 3, and with a BMP in the middle it stores 1 and shows
    // 2. A batch of one has no grid. The two oversized replies would run to 256 MiB, 64 times the
    // limit; they differ in whether the size is announced beforehand.
    const std::vector<Case> cases = {
        {"ten thousand pictures for a batch of two",
         2,
         {200, imagesReply(tenThousand)},
         State::EDITING_IMAGE,
         2,
         3,
         {}},
        {"ten thousand pictures for one",
         1,
         {200, imagesReply(tenThousand)},
         State::EDITING_IMAGE,
         1,
         1,
         {},
         QStringLiteral("The reply holds 10000 pictures, the job 1: the pictures after picture 0 "
                        "are dropped")},
        {"a bad picture among good ones",
         2,
         {200, imagesReply({small, bmp, small})},
         State::EDITING_IMAGE,
         1,
         2,
         {}},
        {"a reply announced beyond the bound",
         1,
         {200, R"({"images":[")", 256 << 20, true},
         State::CREATE_IMAGE_ERROR,
         0,
         0,
         QStringLiteral("The answer is larger than %1 bytes").arg(REPLY_CAP)},
        {"a reply streaming beyond the bound",
         1,
         {200, R"({"images":[")", 256 << 20, false},
         State::CREATE_IMAGE_ERROR,
         0,
         0,
         QStringLiteral("The answer is larger than %1 bytes").arg(REPLY_CAP)},
        {"a picture text beyond its bound",
         1,
         {200, imagesReply({overlong})},
         State::CREATE_IMAGE_ERROR,
         0,
         0,
         unreadable + QStringLiteral("Picture 0 of the job is %1 bytes of text, more than the "
                                     "%2 a picture may have.")
                          .arg(overlong.size())
                          .arg(PICTURE_TEXT_CAP)},
        {"a picture wider than the bound",
         1,
         {200, imagesReply({plainPicture(9000, 1)})},
         State::CREATE_IMAGE_ERROR,
         0,
         0,
         unreadable + QStringLiteral("Picture 0 of the job is 9000 × 1 pixels, more than the "
                                     "8192 pixels a side and 16777216 in all that a picture "
                                     "may have.")},
        {"bytes that are no picture",
         2,
         {200, imagesReply({"aGVsbG8=", bmp, "%%% not base64"})},
         State::CREATE_IMAGE_ERROR,
         0,
         0,
         unreadable + QStringLiteral("Picture 0 of the job is not a PNG or JPEG picture.")},
        {"no pictures at all",
         1,
         {200, imagesReply({}).replace(R"([""])", "[]")},
         State::CREATE_IMAGE_ERROR,
         0,
         0,
         QStringLiteral("The job ended without pictures")},
    };
    // The servers stay up for the whole table, while each case gets its own back end and modules.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ScriptedBackEnd backEnd(answering(test.reply));
        ASSERT_NO_FATAL_FAILURE(bringUp(QUrl(backEnd.baseUrl())));
        pipeline->replyLimits.replyBytes = REPLY_CAP;
        pipeline->replyLimits.pictureTextBytes = PICTURE_TEXT_CAP;
        // Earlier cases may have left artworks in the account, so the growth of the list is
        // compared and not its length.
        const std::size_t before = store->myArtworkList().size();
        log.clear();
        const long peakBefore = peakKilobytes();
        config(RequestType::TXT2IMG).batch_size = test.batch;
        pipeline->GenerateImage(RequestType::TXT2IMG);
        ASSERT_TRUE(waitForJobEnd());
        // Read before the wait for uploads, so that their memory does not count towards the job's.
        const long growth = peakKilobytes() - peakBefore;
        EXPECT_EQ(app->state(), test.state) << app->server_error_msg.toStdString();
        EXPECT_EQ(app->server_error_msg, test.message);
        EXPECT_EQ(app->previewArtworkList.size(), test.preview);
        ASSERT_TRUE(waitForUploads());
        EXPECT_EQ(store->myArtworkList().size() - before, test.kept);
        // Far less than the largest reply (256 MiB) is ever held.
        EXPECT_LT(growth, 64 * 1024) << "kilobytes";
        // For a streamed reply the body is just its beginning, so its size would be the wrong one
        // to look for.
        if (test.reply.streamedBytes == 0)
            expectBoundedResponseLine(test.reply.body.size());
        if (!test.warning.isEmpty()) {
            EXPECT_TRUE(log.contains(Log::Level::Warning, test.warning));
        }
        // TearDown runs once, after the last case, so each case has to wait for its own writes
        // before its modules go.
        settle();
        tearDownModules();
    }
}

TEST_F(HostileReplyTest, TheHostedRouteKeepsNoMorePicturesThanTheJob) {
    ASSERT_NO_FATAL_FAILURE(startServers(false));
    const QByteArray completed = R"({"id":"job-1","status":"COMPLETED","output":)" +
                                 imagesReply(QList<QByteArray>(1000, plainPicture(8, 8))) + "}";
    // The first request queues the job; each later one finds it completed with 1000 pictures, of
    // which the grid and four others may be kept.
    ScriptedBackEnd backEnd([&](int index, const QByteArray&) {
        return index == 0 ? Reply{200, R"({"id":"job-1","status":"IN_QUEUE"})"}
                          : Reply{200, completed};
    });
    ASSERT_NO_FATAL_FAILURE(start(backEnd, 4));
    ASSERT_TRUE(waitForJobEnd());
    ASSERT_EQ(app->state(), State::EDITING_IMAGE) << app->server_error_msg.toStdString();
    EXPECT_EQ(app->previewArtworkList.size(), 5u) << "the grid and the batch of four";
    ASSERT_TRUE(waitForUploads());
    EXPECT_EQ(store->myArtworkList().size(), 4u);
}

TEST_F(HostileReplyTest, TheInterfaceThreadTicksWhileALargeReplyIsDecoded) {
    ASSERT_NO_FATAL_FAILURE(startServers(true));
    QList<QByteArray> pictures;
    // Five pictures are the grid and the batch of four, together about 8 MB of text.
    for (quint32 n = 0; n < 5; ++n)
        pictures << paintedPicture(640, n);
    const QByteArray reply = imagesReply(pictures);
    ScriptedBackEnd backEnd(answering({200, reply}));
    ASSERT_NO_FATAL_FAILURE(start(backEnd, 4));
    // Frames that start after the reply arrived and before the job ended:
    // with the reading and decoding on the main thread there would be none.
    bool replyArrived = false;
    int framesDuringDecode = 0;
    engine->onFrame(pipeline, [&] {
        // Stays true once the line has been seen, so the log is not searched again on later
        // frames.
        replyArrived = replyArrived ||
                       !log.texts(Log::Level::Info).filter(QStringLiteral("response= ")).isEmpty();
        if (replyArrived && app->state() == State::CREATING_IMAGE)
            ++framesDuringDecode;
    });
    // The outcome is kept and asserted after the callback is gone: a failing ASSERT returns at
    // once and would leave the callback with dangling references.
    const bool ended = runFreely([&] { return app->state() != State::CREATING_IMAGE; });
    engine->removeOnFrame(pipeline); // it counts in this scope's variables
    ASSERT_TRUE(ended);
    ASSERT_EQ(app->state(), State::EDITING_IMAGE) << app->server_error_msg.toStdString();
    EXPECT_GE(framesDuringDecode, 2) << "a frame for each step off the main thread";
    RecordProperty("frames_during_decode", framesDuringDecode);
    EXPECT_EQ(app->outputTextureList.size(), 5);
    expectBoundedResponseLine(reply.size());
}

} // namespace
} // namespace Tavelo::Testing
