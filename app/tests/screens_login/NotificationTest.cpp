/*
 * Checks how long notifications stay and whether they take turns. The tests launch through
 * UINotifications, move the engine's clock by hand and compare what the launcher lists as shown,
 * first with the queue and then without it.
 */
#include "platform/RuntimeFixture.h"
#include "ui/UINotifications.h"

namespace Tavelo::Testing {
namespace {

class NotificationTest : public RuntimeFixture {
protected:
    // "template: title/message" of each notification on screen.
    QStringList shown() const {
        QStringList texts;
        for (QObject* object : notifications.launcher()->shown()) {
            const auto* n = qobject_cast<UINotification*>(object);
            // An empty message leaves the slash at the end, as in "NotificationFail.qml: Delete
            // User/".
            texts << n->notificationTemplate + ": " + n->title + "/" + n->message;
        }
        return texts;
    }
    // One notification's whole time on screen.
    double lifetime() const {
        return notifications.launcher()->displaySeconds + UINotificationLauncher::LEAVE_SECONDS;
    }

    UINotifications notifications;
};

TEST_F(NotificationTest, TwoLaunchedInOneFrameShowOneAfterTheOtherWithTheQueue) {
    notifications.LaunchSuccessNotification("Saved", "Picture saved");
    notifications.LaunchFailNotification("Delete User", "");
    EXPECT_EQ(shown(), QStringList{"NotificationSuccess.qml: Saved/Picture saved"});
    EXPECT_EQ(notifications.launcher()->waitingCount(), 1);

    // Just past the first one's whole time, so the waiting one has taken its place.
    engine->advance(lifetime() + 0.05);
    EXPECT_EQ(shown(), QStringList{"NotificationFail.qml: Delete User/"});
    engine->advance(lifetime() + 0.05);
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(NotificationTest, WithoutTheQueueBothShowAtOnceForTheConfiguredTime) {
    notifications.launcher()->useQueue = false;
    notifications.launcher()->displaySeconds = 1;
    notifications.LaunchSuccessNotification("A", "1");
    notifications.LaunchSuccessNotification("B", "2");
    EXPECT_EQ(shown().size(), 2);
    engine->advance(0.9);
    EXPECT_EQ(shown().size(), 2);
    // 0.9 lies within the display time of 1; 1.4 in all must also cover LEAVE_SECONDS, so a longer
    // leave time would need a larger step here.
    engine->advance(0.5);
    EXPECT_TRUE(shown().isEmpty());
}

} // namespace
} // namespace Tavelo::Testing
