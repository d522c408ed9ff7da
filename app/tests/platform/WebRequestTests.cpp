/*
 * Sends real requests through WebRequest, to local files and to a closed local port, and checks
 * which result each one ends with. The replies arrive outside the manual clock, so the tests call
 * runUntil with a limit until the request is done. A request can be awaited in a routine or simply
 * polled.
 */
#include "platform/RuntimeFixture.h"
#include "platform/WebRequest.h"

#include <QTcpServer>

using namespace Tavelo;
using Tavelo::Testing::RuntimeFixture;

namespace {

using WebRequestTest = RuntimeFixture;

TEST_F(WebRequestTest, APictureComesFromAFileAddressAndDamagedBytesAreADataError) {
    Picture original(3, 2, Qt::blue);
    ASSERT_TRUE(DataFolder::writeBytes("blue.png", original.encodePng()));
    ASSERT_TRUE(DataFolder::writeBytes("broken.png", QByteArray("not a picture")));
    // The requests are created inside the routine, so these start empty, and the condition below
    // tests that broken is set before asking whether it is done.
    std::optional<WebRequest> good, broken;
    QObject owner;
    engine->startRoutine(&owner, [&]() -> Routine {
        good = WebRequest::getPicture(QUrl::fromLocalFile(DataFolder::filePath("blue.png")));
        co_await *good;
        broken = WebRequest::getPicture(QUrl::fromLocalFile(DataFolder::filePath("broken.png")));
        co_await *broken;
    });
    ASSERT_TRUE(engine->runUntil([&] { return broken && broken->isDone(); }, 10));
    EXPECT_EQ(good->result(), WebRequest::Result::Success);
    ASSERT_TRUE(good->picture().has_value());
    EXPECT_EQ(good->picture()->width(), 3);
    // In a picture of 3 by 2 pixels, (2, 1) is the corner farthest from the origin.
    EXPECT_EQ(good->picture()->pixel(2, 1), QColor(Qt::blue));
    // The file itself is read without trouble. The error comes from decoding bytes that are not a
    // picture.
    EXPECT_EQ(broken->result(), WebRequest::Result::DataProcessingError);
}

TEST_F(WebRequestTest, APostToAClosedPortIsAConnectionError) {
    quint16 port;
    {
        // Listening lets the system choose a free port, and leaving the block closes it again, so
        // nothing should answer there.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    WebRequest request = WebRequest::post(QUrl(QStringLiteral("http://127.0.0.1:%1/run").arg(port)),
                                          "{}", {{"Content-Type", "application/json"}});
    ASSERT_TRUE(engine->runUntil([&] { return request.isDone(); }, 10));
    EXPECT_EQ(request.result(), WebRequest::Result::ConnectionError);
    EXPECT_FALSE(request.error().isEmpty());
    // No HTTP reply came back, so there is no status code to report.
    EXPECT_EQ(request.responseCode(), 0);
}

} // namespace
