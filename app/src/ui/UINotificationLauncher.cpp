/*
 * Launch copies the current fields into a new UINotification, so later launches cannot alter it.
 * ShowFor then takes it through display, leaving and removal, and starts the next waiting one.
 */
#include "ui/UINotificationLauncher.h"

#include "platform/Engine.h"

namespace Tavelo {

void UINotificationLauncher::Launch() {
    auto* notification = new UINotification(this);
    notification->notificationTemplate = notificationTemplate;
    notification->title = title;
    notification->message = message;
    notification->animationType = animationType;
    if (useQueue && !(m_shown.isEmpty() && m_waiting.isEmpty()))
        m_waiting.append(notification);
    else
        show(notification);
}

QList<QObject*> UINotificationLauncher::shown() const {
    return {m_shown.cbegin(), m_shown.cend()};
}

void UINotificationLauncher::show(UINotification* notification) {
    m_shown.append(notification);
    emit shownChanged();
    Engine::instance().startRoutine(notification, ShowFor(notification));
}

Routine UINotificationLauncher::ShowFor(UINotification* notification) {
    // With the default display time a notification stays in m_shown for 2.5 + 0.3 = 2.8 seconds.
    co_await WaitSeconds{displaySeconds};
    notification->setLeaving();
    co_await WaitSeconds{LEAVE_SECONDS};
    m_shown.removeOne(notification);
    emit shownChanged();
    Engine::instance().destroyLater(notification);
    // Several may be shown at once when queueing was off, so the next waits for the last of them.
    if (m_shown.isEmpty() && !m_waiting.isEmpty())
        show(m_waiting.takeFirst());
}

} // namespace Tavelo
