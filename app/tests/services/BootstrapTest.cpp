/*
 * Checks which modules start-up brings up and in which order, how remote values are read, and how
 * start-up gets past a service that does not answer. The order comes from the captured log, which
 * initializedModules() turns into a list. Remote values are set on the server before bringUp(),
 * because the first fetch is part of start-up.
 */
#include "support/ServicesFixture.h"

namespace Tavelo::Testing {
namespace {

// There is no SetUp here because the tests choose the address, the values or the set of modules
// before anything starts.
class BootstrapTest : public ServicesFixture {};

// Takes the first word of each matching line, so "AuthManager initialized" gives "AuthManager".
// Order and repeats are kept, so comparing the list checks both.
QStringList initializedModules(const Log::Capture& log) {
    QStringList modules;
    for (const QString& text : log.texts(Log::Level::Info)) {
        if (text.endsWith(" initialized"))
            modules.append(text.section(' ', 0, 0));
    }
    return modules;
}

TEST_F(BootstrapTest, RemoteValuesFollowTheAccessorRules) {
    ASSERT_TRUE(server.isRunning());
    const std::vector<std::pair<QString, QString>> values = {
        {"flag_one", "1"},  {"flag_word", "true"}, {"count", "12"},
        {"negative", "-5"}, {"trailing", "12abc"}, {"text", "hello"}};
    // command() gives an empty optional on failure, so this passes for a successful command even
    // if it printed nothing.
    for (const auto& [key, value] : values)
        ASSERT_TRUE(server.command({"config", "set", key, "--value", value}));
    bringUp();

    EXPECT_EQ(initializedModules(log),
              (QStringList{"AuthManager", "CloudStorageManager", "DocumentStoreManager",
                           "AnalyticsManager", "RemoteConfigManager"}));
    EXPECT_TRUE(log.contains(Log::Level::Info, "Fetch completed successfully!"));

    EXPECT_EQ(RemoteConfigManager::GetValueStr("text"), "hello");
    EXPECT_EQ(RemoteConfigManager::GetValueStr("undefined"), "");
    EXPECT_EQ(RemoteConfigManager::GetValueStr(QString()), "");
    EXPECT_TRUE(RemoteConfigManager::GetValueBoolean("flag_one"));
    // The word "true" reads as false, just like an undefined or null key; of the values here only
    // "1" is tried as true.
    EXPECT_FALSE(RemoteConfigManager::GetValueBoolean("flag_word"));
    EXPECT_FALSE(RemoteConfigManager::GetValueBoolean("undefined"));
    EXPECT_FALSE(RemoteConfigManager::GetValueBoolean(QString()));
    EXPECT_EQ(RemoteConfigManager::GetValueInt("count"), 12);
    EXPECT_EQ(RemoteConfigManager::GetValueInt("negative"), -5);
    // The whole text has to be a number: "12abc" gives 0 and not 12.
    EXPECT_EQ(RemoteConfigManager::GetValueInt("trailing"), 0);
    EXPECT_EQ(RemoteConfigManager::GetValueInt("text"), 0);
    EXPECT_EQ(RemoteConfigManager::GetValueInt(QString()), 0);
}

TEST_F(BootstrapTest, ModulesComeUpWithoutAnUnassignedOne) {
    ASSERT_TRUE(server.isRunning());
    // Passing false leaves the analytics module unassigned; the others must still come up in their
    // usual order.
    bringUp(server.url(), false);
    EXPECT_TRUE(services->isInitialized());
    EXPECT_EQ(initializedModules(log),
              (QStringList{"AuthManager", "CloudStorageManager", "DocumentStoreManager",
                           "RemoteConfigManager"}));
}

TEST_F(BootstrapTest, StartWithModulesBringsUpEveryModuleItOwns) {
    ASSERT_TRUE(server.isRunning());
    QPointer<CloudServicesManager> started = CloudServicesManager::StartWithModules(server.url());
    ASSERT_TRUE(waitFor([&] { return started->isInitialized(); }));
    EXPECT_EQ(initializedModules(log),
              (QStringList{"AuthManager", "CloudStorageManager", "DocumentStoreManager",
                           "AnalyticsManager", "RemoteConfigManager"}));
    // The first fetch is awaited separately, so that the manager is not deleted below while it is
    // still running.
    ASSERT_TRUE(waitFor([&] { return started->remoteConfigManager->remoteFetched(); }));
    // A QPointer turns null when its object is destroyed, which shows that the module went with
    // its manager.
    QPointer<AuthManager> module = started->authManager;
    delete started;
    EXPECT_TRUE(module.isNull());
}

TEST_F(BootstrapTest, UnreachableServiceIsRetriedABoundedTimeThenStartUpGoesOn) {
    const double start = engine->time();
    bringUp(CloudServer::unreachableUrl());
    EXPECT_TRUE(services->isInitialized());
    // remoteFetched() says that the first round is over, not that it brought values;
    // lastFetchSucceeded() tells the two apart.
    EXPECT_TRUE(remoteConfig->remoteFetched());
    EXPECT_FALSE(remoteConfig->lastFetchSucceeded());
    EXPECT_EQ(RemoteConfigManager::GetValueStr("ns_game_checkpoints"), "");
    const QString unresolved =
        "Not all dependencies of the hosted platform were resolved: UnavailableOther";
    EXPECT_EQ(log.texts(Log::Level::Error).count(unresolved),
              CloudServicesManager::DEPENDENCY_CHECK_ATTEMPTS);
    // The platform did not answer: one fetch, and start-up goes on.
    EXPECT_EQ(log.texts(Log::Level::Info).count("Fetch encountered an error."), 1);
    EXPECT_EQ(log.texts(Log::Level::Warning).filter("not fetched after 1 attempts").size(), 1);
    // The pauses between the checks, in engine time: 0.5 + 1 + 2.
    EXPECT_GE(engine->time() - start, 3.5);
    // One more doubled pause of 4 seconds would make 7.5, so this bound catches an extra check.
    EXPECT_LT(engine->time() - start, 5);
    // The fetches go on in the background.
    engine->advance(RemoteConfigManager::REFETCH_SECONDS);
    // Two in all: the one counted after start-up and one from the background fetch that the
    // advance set off.
    EXPECT_TRUE(waitFor(
        [&] { return log.texts(Log::Level::Info).count("Fetch encountered an error.") == 2; }));
}

} // namespace
} // namespace Tavelo::Testing
