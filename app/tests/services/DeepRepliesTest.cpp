// A cloud server whose values nest tens of thousands of levels deep: the
// readers refuse them before any recursion, as failed reads with a log line.

#include "platform/Json.h"
#include "support/ServicesFixture.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace Tavelo::Testing {
namespace {

constexpr int DEPTH = 60000;

QByteArray nested(int depth) {
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// Signs anyone in, and answers every other request with a value that nests
// DEPTH levels: the configuration's values, a document's fields.
class DeepServer : public QTcpServer {
public:
    DeepServer() {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    const QByteArray request = socket->readAll();
                    const QByteArray body =
                        request.contains("/v1/auth/")
                            ? R"({"idToken":"t","refreshToken":"r","uid":"u1","expiresIn":3600})"
                        : request.contains("/v1/config")
                            ? R"({"values":{"deep":)" + nested(DEPTH) + "}}"
                            : R"({"id":"u1","fields":{"deep":)" + nested(DEPTH) + "}}";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Content-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(serverPort())); }
};

class DeepRepliesTest : public ServicesFixture {};

TEST_F(DeepRepliesTest, ValuesNestedBeyondTheLimitAreFailedReads) {
    DeepServer deep;
    bringUp(deep.url());
    EXPECT_TRUE(remoteConfig->remoteFetched());
    EXPECT_EQ(log.texts(Log::Level::Info).count("Fetch encountered an error."),
              RemoteConfigManager::FETCH_ATTEMPTS);
    EXPECT_TRUE(RemoteConfigManager::GetValueStr(QStringLiteral("deep")).isEmpty());

    // The sign-in takes the token; the account's document that the guest
    // flow reads next is the deep one.
    signInAsGuest();
    EXPECT_TRUE(log.contains(Log::Level::Info, QStringLiteral("Signed in as guest: u1")));
    const auto exists = documents->UserExistsAsync(QStringLiteral("u1"));
    ASSERT_TRUE(finish(exists));
    EXPECT_TRUE(exists.isFaulted());

    const QString refused = QStringLiteral("nests deeper than %1 levels").arg(MAX_JSON_NESTING);
    EXPECT_GE(log.texts(Log::Level::Error).filter(refused).size(),
              RemoteConfigManager::FETCH_ATTEMPTS + 1);
}

} // namespace
} // namespace Tavelo::Testing
