#pragma once

#include "platform/Routine.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// One launched notification: what it shows and how it comes in. It leaves by
// itself once its display time is over.
class UINotification : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the notification launcher")
    Q_PROPERTY(QString notificationTemplate MEMBER notificationTemplate CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString message MEMBER message CONSTANT)
    Q_PROPERTY(int animationType MEMBER animationType CONSTANT)
    Q_PROPERTY(bool leaving READ leaving NOTIFY leavingChanged)
public:
    using QObject::QObject;

    bool leaving() const { return m_leaving; }
    void setLeaving() {
        if (!std::exchange(m_leaving, true))
            emit leavingChanged();
    }

    QString notificationTemplate;
    QString title;
    QString message;
    int animationType = 0;

signals:
    void leavingChanged();

private:
    bool m_leaving = false;
};

// Shows notifications on the screen that owns it, from a template with a
// title and a message. How they come in, where, for how long and whether they
// queue are settings of the screen. With the queue on, a notification
// launched while another is shown waits until that one has gone; otherwise it
// shows at once, stacked under the earlier ones.
class UINotificationLauncher : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a screen's notifications")
    Q_PROPERTY(QList<QObject*> shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(int verticalPosition MEMBER verticalPosition CONSTANT)
    Q_PROPERTY(int horizontalPosition MEMBER horizontalPosition CONSTANT)
public:
    enum class AnimationType {
        Pop,
        Fade,
        Shake,
        SlideFromLeft,
        SlideFromRight,
        SlideFromUp,
        SlideFromDown
    };
    Q_ENUM(AnimationType)
    enum class VerticalPosition { Top, Bottom };
    Q_ENUM(VerticalPosition)
    enum class HorizontalPosition { Left, Middle, Right };
    Q_ENUM(HorizontalPosition)

    // How long a notification takes to leave before it is gone.
    static constexpr double LEAVE_SECONDS = 0.3;

    using QObject::QObject;

    // Shows (or queues) a notification with the current template, title and
    // message.
    void Launch();

    QList<QObject*> shown() const;
    qsizetype waitingCount() const { return m_waiting.size(); }

    // Set by the screen.
    int animationType = int(AnimationType::SlideFromUp);
    int verticalPosition = int(VerticalPosition::Top);
    int horizontalPosition = int(HorizontalPosition::Middle);
    double displaySeconds = 2.5;
    bool useQueue = true;

    // Overwritten by each launch.
    QString notificationTemplate;
    QString title;
    QString message;

signals:
    void shownChanged();

private:
    void show(UINotification* notification);
    Routine ShowFor(UINotification* notification);

    QList<UINotification*> m_shown;
    QList<UINotification*> m_waiting;
};

} // namespace Tavelo
