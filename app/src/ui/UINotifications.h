#pragma once

#include "ui/UINotificationLauncher.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// A screen's front to its notifications: success and failure look different
// (their templates) and behave the same. Nothing is reported back.
class UINotifications : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a screen's controller")
    Q_PROPERTY(Tavelo::UINotificationLauncher* launcher READ launcher CONSTANT)
public:
    explicit UINotifications(QObject* parent = nullptr);

    void LaunchSuccessNotification(const QString& title, const QString& message);
    void LaunchFailNotification(const QString& title, const QString& message);

    UINotificationLauncher* launcher() const { return NotificationLauncher; }

    QString successNotification = QStringLiteral("NotificationSuccess.qml");
    QString failNotification = QStringLiteral("NotificationFail.qml");
    UINotificationLauncher* NotificationLauncher;

private:
    void launch(const QString& notificationTemplate, const QString& title, const QString& message);
};

} // namespace Tavelo
