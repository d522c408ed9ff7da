#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// A text shown by a screen (rich text allowed: the system colours words with
// <color=...> style markup turned into HTML by the caller).
class UILabel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Labels are owned by their screen's controller")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool visible READ visible WRITE setVisible NOTIFY visibleChanged)
public:
    using QObject::QObject;

    QString text() const { return m_text; }
    QColor color() const { return m_color; }
    bool visible() const { return m_visible; }

    void setText(const QString& text) {
        if (std::exchange(m_text, text) != text)
            emit textChanged();
    }
    void setColor(const QColor& color) {
        if (std::exchange(m_color, color) != color)
            emit colorChanged();
    }
    void setVisible(bool visible) {
        if (std::exchange(m_visible, visible) != visible)
            emit visibleChanged();
    }

signals:
    void textChanged();
    void colorChanged();
    void visibleChanged();

private:
    QString m_text;
    QColor m_color = Qt::white;
    bool m_visible = true;
};

} // namespace Tavelo
