// The back end is down when the app starts: the login screen comes within
// seconds and says so, offers to try again, and once the back end answers
// the remote configuration and the catalog arrive without a restart.

#include "generation/AiData.h"
#include "screens_login/LoginFixture.h"
#include "support/AppWindow.h"
#include "support/ServerProcess.h"
#include "support/UserInput.h"

#include <QTemporaryDir>
#include <iostream>
#include <memory>

namespace Tavelo::Testing {
namespace {

class ServerDownAtStartTest : public LoginFixture {
protected:
    ~ServerDownAtStartTest() override { AiData::Instance().loadFromTexts({}, {}, {}, {}); }

    // The back end on the address the app was started with, with the
    // catalog of the seed configuration.
    void startBackEnd() {
        backEnd = std::make_unique<ServerProcess>(
            ServerProcess::cloudBinary(),
            QStringList{QStringLiteral("serve"), QStringLiteral("--data"), backEndData.path(),
                        QStringLiteral("--listen"),
                        QStringLiteral("127.0.0.1:%1").arg(address.port()),
                        QStringLiteral("--seed-config"),
                        QStringLiteral(MUREVA_TEST_DATA "/../../../cloud/data/seed-config.json"),
                        QStringLiteral("--log-level"), QStringLiteral("warning")});
        ASSERT_TRUE(backEnd->isRunning());
    }

    int failedFetches() const {
        return int(
            log.texts(Log::Level::Info).count(QStringLiteral("Fetch encountered an error.")));
    }

    AppWindow appWindow{*engine, scenes};
    UserInput user{appWindow};
    const QUrl address = CloudServer::unreachableUrl();
    QTemporaryDir backEndData;
    std::unique_ptr<ServerProcess> backEnd;
};

TEST_F(ServerDownAtStartTest, TheLoginScreenSaysSoAndTheCatalogFollowsTheBackEndsReturn) {
    const double start = engine->time();
    ASSERT_TRUE(startApp(address));
    std::cout << "login screen after " << engine->time() - start << " s of engine time\n";
    UILoginScreen* screen = loginScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->textServerUnreachable->text(), UILoginScreen::SERVER_UNREACHABLE_TEXT);
    EXPECT_TRUE(screen->buttonTryAgain->visible());
    // The failed fetches log errors of their own; the layout must show none.
    appWindow.shoot(QStringLiteral("login-server-unreachable"));
    EXPECT_EQ(lookProblems(appWindow.window()->contentItem()), QStringList{});
    EXPECT_TRUE(log.texts(Log::Level::Warning).filter(QStringLiteral("qrc:/")).isEmpty());
    EXPECT_TRUE(AiData::Instance().checkpoints.empty());

    // Trying again while the back end is still down asks it again, and the
    // screen goes on saying it cannot be reached.
    const int failedBefore = failedFetches();
    ASSERT_TRUE(user.tap(QStringLiteral("Try again")));
    ASSERT_TRUE(waitFor([&] { return failedFetches() > failedBefore; }));
    EXPECT_TRUE(screen->buttonTryAgain->visible());

    // The back end comes back: the fetches that go on find it.
    ASSERT_NO_FATAL_FAILURE(startBackEnd());
    ASSERT_TRUE(waitFor([] { return !AiData::Instance().checkpoints.empty(); },
                        2 * RemoteConfigManager::REFETCH_SECONDS));
    EXPECT_FALSE(AiData::Instance().tags.empty());
    EXPECT_EQ(screen->textServerUnreachable->text(), QString());
    EXPECT_FALSE(screen->buttonTryAgain->visible());
}

} // namespace
} // namespace Tavelo::Testing
