#pragma once

#include "screens/generate/pickers/PromptHistoryList.h"
#include "ui/DialogOpener.h"
#include "ui/UIButton.h"

#include <QList>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// The prompts that started jobs, newest first; choosing one puts it back
// into the generation screen's prompt field.
class PopupPromptHistory : public Tavelo::UIDialog {
    Q_OBJECT
    QML_NAMED_ELEMENT(PopupPromptHistoryController)
    QML_UNCREATABLE("made by OpenDialog")
    Q_PROPERTY(QList<Tavelo::PromptHistoryList*> entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(Tavelo::UIButton* buttonClearHistory MEMBER buttonClearHistory CONSTANT)
    Q_PROPERTY(double contentWidth READ contentWidth WRITE setContentWidth NOTIFY entriesChanged)
public:
    explicit PopupPromptHistory(QObject* parent = nullptr);

    void InitData();
    Q_INVOKABLE void OnClearHistoryButton();
    Q_INVOKABLE void OnClosePopup();

    QList<PromptHistoryList*> entries() const { return m_entries; }
    double contentWidth() const { return m_contentWidth; }
    void setContentWidth(double width);

    UIButton* buttonClearHistory;

signals:
    void entriesChanged();

protected:
    // Shown: the list read afresh.
    void Start() override { InitData(); }

private:
    QList<PromptHistoryList*> m_entries;
    double m_contentWidth = 284; // an entry's text width in the phone window
};

} // namespace Tavelo
