#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// A part of a screen that the controller shows or hides.
class UIView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Views are owned by their screen's controller")
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
public:
    using QObject::QObject;

    bool active() const { return m_active; }
    void setActive(bool active) {
        if (std::exchange(m_active, active) != active)
            emit activeChanged();
    }

signals:
    void activeChanged();

private:
    bool m_active = true;
};

} // namespace Tavelo
