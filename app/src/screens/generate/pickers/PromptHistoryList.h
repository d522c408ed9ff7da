#pragma once

#include "ui/UIEvent.h"
#include "ui/UILabel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

class UIDialog;

// One prompt of the history popup; tapping it fills the prompt field of the
// current generation screen and closes the popup.
class PromptHistoryList : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the prompt history popup")
    Q_PROPERTY(Tavelo::UILabel* textLabel MEMBER textLabel CONSTANT)
    Q_PROPERTY(double height READ height NOTIFY heightChanged)
public:
    explicit PromptHistoryList(QObject* parent = nullptr);

    // `textWidth`: the width the entry's text wraps to.
    void Init(UIDialog* parentPopup_, const QString& text_, double textWidth);
    Q_INVOKABLE void OnClick();

    double height() const { return m_height; }

    UILabel* textLabel;
    float padding = 50;
    UIDialog* parentPopup = nullptr;
    QString text;
    UIEvent<const QString&> onClick;

signals:
    void heightChanged();

private:
    double m_height = 0;
};

} // namespace Tavelo
