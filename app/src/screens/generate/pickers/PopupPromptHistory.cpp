/*
 * Rebuilds the whole list of entries from the AppManager's history through InitData, whether the
 * popup starts, its width changes or the history is cleared.
 */
#include "screens/generate/pickers/PopupPromptHistory.h"

#include "core/AppManager.h"

namespace Tavelo {

PopupPromptHistory::PopupPromptHistory(QObject* parent)
    : UIDialog(parent)
    , buttonClearHistory(new UIButton(this)) {
    buttonClearHistory->setText(QStringLiteral("Clear history"));
    connect(buttonClearHistory, &UIButton::clicked, this,
            &PopupPromptHistory::OnClearHistoryButton);
}

void PopupPromptHistory::InitData() {
    // The old entries are set aside and released only after entriesChanged, so the view can move
    // to the new list while they still exist.
    const QList<PromptHistoryList*> previous = std::exchange(m_entries, {});
    // The newest prompt is at the back of the history, so walking it in reverse puts that one on
    // top.
    if (const AppManager* manager = AppManager::instance())
        for (auto prompt = manager->promptHistory.crbegin();
             prompt != manager->promptHistory.crend(); ++prompt) {
            auto* entry = new PromptHistoryList(this);
            entry->Init(this, *prompt, m_contentWidth);
            m_entries.append(entry);
        }
    buttonClearHistory->setInteractable(!m_entries.isEmpty());
    emit entriesChanged();
    for (PromptHistoryList* entry : previous)
        entry->deleteLater();
}

void PopupPromptHistory::OnClearHistoryButton() {
    if (AppManager* manager = AppManager::instance())
        manager->ClearPromptHistory();
    InitData();
}

void PopupPromptHistory::OnClosePopup() {
    popup()->Close();
}

void PopupPromptHistory::setContentWidth(double width) {
    // An entry receives its width in Init, so a real change needs new entries. An unchanged width,
    // or one of zero or less, is ignored.
    if (width <= 0 || qFuzzyCompare(width, m_contentWidth))
        return;
    m_contentWidth = width;
    InitData();
}

} // namespace Tavelo
