/*
 * Fills the launcher's template, title and message and then calls Launch(), which reads those
 * fields, so the assignments must come first. Success and failure take the same path and differ
 * only in the template name.
 */
#include "ui/UINotifications.h"

namespace Tavelo {

UINotifications::UINotifications(QObject* parent)
    : QObject(parent)
    , NotificationLauncher(new UINotificationLauncher(this)) {}

void UINotifications::LaunchSuccessNotification(const QString& title, const QString& message) {
    launch(successNotification, title, message);
}

void UINotifications::LaunchFailNotification(const QString& title, const QString& message) {
    launch(failNotification, title, message);
}

void UINotifications::launch(const QString& notificationTemplate, const QString& title,
                             const QString& message) {
    NotificationLauncher->notificationTemplate = notificationTemplate;
    NotificationLauncher->title = title;
    NotificationLauncher->message = message;
    NotificationLauncher->Launch();
}

} // namespace Tavelo
