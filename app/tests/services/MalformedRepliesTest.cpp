/*
 * Brings the app up against a small server whose replies look successful but cannot be parsed, and
 * checks that the remote values, both kinds of sign-in and a document read end as failures. The
 * server lives on the test's own thread and answers while the test waits.
 */
#include "support/ServicesFixture.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace Tavelo::Testing {
namespace {

// A server that answers every request with 200 and a body that is not JSON.
class NotJsonServer : public QTcpServer {
public:
    NotJsonServer() {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    // The body is exactly 12 bytes, 6 for the opening tag and 6 for the rest, so
                    // the reply arrives complete and the failure is one of parsing.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Content-Length: 12\r\n\r\n<html></html");
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(serverPort())); }
};

class MalformedRepliesTest : public ServicesFixture {};

TEST_F(MalformedRepliesTest, RepliesThatAreNotJsonEndAsFailures) {
    NotJsonServer fake;
    bringUp(fake.url());
    EXPECT_TRUE(remoteConfig->remoteFetched());
    // This server does answer, so the full number of attempts is used, unlike the single fetch for
    // an unreachable service.
    EXPECT_EQ(log.texts(Log::Level::Info).count("Fetch encountered an error."),
              RemoteConfigManager::FETCH_ATTEMPTS);

    recordAuthEvents();
    EXPECT_FALSE(signInByEmail("mira@example.com", "correct horse battery"));
    EXPECT_EQ(loginFailures.last(), "Login Failed");
    EXPECT_FALSE(signInAsGuest());
    EXPECT_TRUE(loginFailures.last().startsWith("Login Failed! Becuase bad-reply: "));
    EXPECT_FALSE(prefs->hasKey("lastLoginData"));

    const auto exists = documents->UserExistsAsync("someone");
    ASSERT_TRUE(finish(exists));
    EXPECT_TRUE(exists.isFaulted());
}

} // namespace
} // namespace Tavelo::Testing
