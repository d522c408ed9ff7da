/*
 * Follows two analytics events, one logged before sign-in and one after, from the client to the
 * server's own report, and checks that each is counted once.
 */
#include "support/ServicesFixture.h"

#include <QDeadlineTimer>
#include <QThread>

namespace Tavelo::Testing {
namespace {

class AnalyticsManagerTest : public ServicesFixture {};

TEST_F(AnalyticsManagerTest, EventsReachTheServerOnceSomeoneIsSignedIn) {
    ASSERT_TRUE(server.isRunning());
    bringUp();
    recordAuthEvents();
    // Logged before anyone signed in: it waits for the sign-in.
    analytics->LogSimpleEvent(AnalyticsManager::EVENT_NS_CONFIG_SUCCESS);
    ASSERT_TRUE(signInAsGuest());
    analytics->LogNormalEvent(AnalyticsManager::EVENT_NS_GENERATE, "requestType", "TXT2IMG");
    EXPECT_TRUE(
        log.contains(Log::Level::Info, "LogSimpleEvent ns_generate key=requestType, val=TXT2IMG"));

    // The server's own report counts what arrived (by day and name).
    std::optional<QString> report;
    // Delivery is asynchronous, so the report is fetched again for up to 15 seconds. Running a
    // frame each round lets the client's pending work go on between the queries.
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        engine->runFrames(1);
        report = server.command({"analytics", "report"});
        if (report && report->contains("\tns_generate\t1") &&
            report->contains("\tns_config_success\t1"))
            break;
        QThread::msleep(20);
    }
    // Checked again after the loop, so that a timeout fails here and prints the last report
    // received.
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->contains("\tns_generate\t1")) << report->toStdString();
    EXPECT_TRUE(report->contains("\tns_config_success\t1")) << report->toStdString();
    EXPECT_TRUE(log.texts(Log::Level::Warning).isEmpty());
}

} // namespace
} // namespace Tavelo::Testing
