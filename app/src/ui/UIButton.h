/*
 * Keeps a button's state between a screen's controller and its QML view. The controller changes
 * the state through the setters, whose change signals update the bindings. Taps travel the other
 * way: QML calls click(), and the controller hears clicked().
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// A button as the controller sees it; its QML button binds to these and calls
// click() when tapped. A hidden or non-interactable button ignores clicks.
class UIButton : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Buttons are owned by their screen's controller")
    Q_PROPERTY(bool visible READ visible WRITE setVisible NOTIFY visibleChanged)
    Q_PROPERTY(bool interactable READ interactable WRITE setInteractable NOTIFY interactableChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    using QObject::QObject;

    bool visible() const { return m_visible; }
    bool interactable() const { return m_interactable; }
    QColor color() const { return m_color; }
    QString text() const { return m_text; }

    void setVisible(bool visible) {
        // std::exchange stores the new value and returns the old one, so the signal goes out only
        // on a real change. On a new button setVisible(true) emits nothing, because m_visible
        // starts as true.
        if (std::exchange(m_visible, visible) != visible)
            emit visibleChanged();
    }
    void setInteractable(bool interactable) {
        if (std::exchange(m_interactable, interactable) != interactable)
            emit interactableChanged();
    }
    void setColor(const QColor& color) {
        if (std::exchange(m_color, color) != color)
            emit colorChanged();
    }
    void setText(const QString& text) {
        if (std::exchange(m_text, text) != text)
            emit textChanged();
    }

    Q_INVOKABLE void click() {
        // Both flags are read at the moment of the click, so a controller's change takes effect at
        // once.
        if (m_visible && m_interactable)
            emit clicked();
    }

signals:
    void clicked();
    void visibleChanged();
    void interactableChanged();
    void colorChanged();
    void textChanged();

private:
    bool m_visible = true;
    bool m_interactable = true;
    QColor m_color = Qt::white;
    QString m_text;
};

} // namespace Tavelo
