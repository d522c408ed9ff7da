/*
 * Runs Start() one frame after startNextFrame(), with started() already true by then, and deletes
 * the layout item before the popup.
 */
#include "ui/UIDialog.h"

#include "platform/Engine.h"

#include <QQuickItem>

namespace Tavelo {

UIDialog::UIDialog(QObject* parent)
    : QObject(parent)
    , m_popup(new UIPopup(this)) {}

UIDialog::~UIDialog() {
    delete m_item.data();
}

void UIDialog::startNextFrame() {
    Engine::instance().startRoutine(this, [this]() -> Routine {
        co_await NextFrame{};
        m_started = true;
        Start();
    });
}

} // namespace Tavelo
