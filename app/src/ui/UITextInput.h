#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// A text field. With a character limit above 0, longer text is cut to it,
// whether typed or set by code.
class UITextInput : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Text inputs are owned by their screen's controller")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(
        int characterLimit READ characterLimit WRITE setCharacterLimit NOTIFY characterLimitChanged)
    Q_PROPERTY(bool interactable READ interactable WRITE setInteractable NOTIFY interactableChanged)
public:
    using QObject::QObject;

    QString text() const { return m_text; }
    int characterLimit() const { return m_characterLimit; }
    bool interactable() const { return m_interactable; }

    void setText(const QString& text) {
        const QString cut = m_characterLimit > 0 ? text.left(m_characterLimit) : text;
        if (std::exchange(m_text, cut) != cut)
            emit textChanged();
    }
    void setCharacterLimit(int limit) {
        if (std::exchange(m_characterLimit, limit) == limit)
            return;
        emit characterLimitChanged();
        setText(m_text);
    }
    void setInteractable(bool interactable) {
        if (std::exchange(m_interactable, interactable) != interactable)
            emit interactableChanged();
    }

    // The field lost focus or the user pressed enter.
    Q_INVOKABLE void endEdit() { emit editingFinished(); }

signals:
    void textChanged();
    void characterLimitChanged();
    void interactableChanged();
    void editingFinished();

private:
    QString m_text;
    int m_characterLimit = 0;
    bool m_interactable = true;
};

} // namespace Tavelo
