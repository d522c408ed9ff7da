/*
 * Measures a prompt once in Init; on a click, passes that text to the onClick subscribers first,
 * then to the current generation screen, and closes the popup last.
 */
#include "screens/generate/pickers/PromptHistoryList.h"

#include "screens/generate/form/UIGenerateScreen.h"
#include "screens/generate/pickers/ChipMetrics.h"
#include "ui/UIDialog.h"

namespace Tavelo {

PromptHistoryList::PromptHistoryList(QObject* parent)
    : QObject(parent)
    , textLabel(new UILabel(this)) {}

void PromptHistoryList::Init(UIDialog* parentPopup_, const QString& text_, double textWidth) {
    parentPopup = parentPopup_;
    text = text_;
    textLabel->setText(text);
    // The wrapped height holds for this textWidth alone, so a new width needs another Init.
    m_height = ChipMetrics::preferredTextHeight(text, textWidth) + padding;
    emit heightChanged();
}

void PromptHistoryList::OnClick() {
    if (onClick.hasHandlers())
        onClick.raise(text);
    if (UIGenerateScreen* screen = UIGenerateScreen::instance())
        screen->SetPromptText(text);
    if (parentPopup)
        parentPopup->popup()->Close();
}

} // namespace Tavelo
