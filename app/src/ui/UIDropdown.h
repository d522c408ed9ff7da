/*
 * Holds the option list and the chosen index; both setters end in the same clamping, so the index
 * is refitted whenever the list changes.
 */
#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <algorithm>

namespace Tavelo {

// A choice among option texts; `value` is the chosen index, kept within the
// options (0 when there are none).
class UIDropdown : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Dropdowns are owned by their screen's controller")
    Q_PROPERTY(QStringList options READ options WRITE setOptions NOTIFY optionsChanged)
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)
public:
    using QObject::QObject;

    QStringList options() const { return m_options; }
    int value() const { return m_value; }
    QString valueText() const { return m_options.value(m_value); }

    void setOptions(const QStringList& options) {
        m_options = options;
        emit optionsChanged();
        // Going from five options to two turns index 4 into 1. Listeners get optionsChanged first
        // and so know the new list.
        setValue(m_value);
    }
    void setValue(int value) {
        // With three options, 5 becomes 2. With none, the inner max turns -1 into 0, since
        // std::clamp needs an upper bound not below the lower.
        const int fitted = std::clamp(value, 0, std::max(0, int(m_options.size()) - 1));
        if (std::exchange(m_value, fitted) != fitted)
            emit valueChanged(fitted);
    }

signals:
    void optionsChanged();
    void valueChanged(int value);

private:
    QStringList m_options;
    int m_value = 0;
};

} // namespace Tavelo
