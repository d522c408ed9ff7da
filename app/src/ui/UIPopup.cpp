/*
 * Takes a dialog from opened to closing to destroyed, using two flags and a timed routine.
 */
#include "ui/UIPopup.h"

#include "platform/Engine.h"

namespace Tavelo {

UIPopup::UIPopup(QObject* dialog)
    : QObject(dialog) {}

void UIPopup::Open() {
    if (m_closing || m_opened)
        return;
    m_opened = true;
    emit openedChanged();
}

void UIPopup::Close() {
    if (m_closing)
        return;
    // Set before any signal goes out, so a handler that calls Close() again returns early and
    // starts no second routine.
    m_closing = true;
    emit closingChanged();
    if (std::exchange(m_opened, false))
        emit openedChanged();
    Engine::instance().startRoutine(parent(), DestroyDialog());
}

Routine UIPopup::DestroyDialog() {
    co_await WaitSeconds{DESTROY_SECONDS};
    Engine::instance().destroyLater(parent());
}

} // namespace Tavelo
