#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// An on/off control; QML calls toggle() when tapped (ignored while not
// interactable). isOnChanged fires for taps and for changes by code alike.
class UIToggle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Toggles are owned by their screen's controller")
    Q_PROPERTY(bool isOn READ isOn WRITE setIsOn NOTIFY isOnChanged)
    Q_PROPERTY(bool interactable READ interactable WRITE setInteractable NOTIFY interactableChanged)
public:
    using QObject::QObject;

    bool isOn() const { return m_isOn; }
    bool interactable() const { return m_interactable; }

    void setIsOn(bool on) {
        if (std::exchange(m_isOn, on) != on)
            emit isOnChanged(on);
    }
    void setInteractable(bool interactable) {
        if (std::exchange(m_interactable, interactable) != interactable)
            emit interactableChanged();
    }
    Q_INVOKABLE void toggle() {
        if (m_interactable)
            setIsOn(!m_isOn);
    }

signals:
    void isOnChanged(bool isOn);
    void interactableChanged();

private:
    bool m_isOn = false;
    bool m_interactable = true;
};

} // namespace Tavelo
