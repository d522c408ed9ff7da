/*
 * Keeps a number fitted to a range and signals when it changes. New values pass through fit()
 * before they are stored, and a change to the limits or to rounding sends the stored value through
 * the same path again.
 */
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <algorithm>
#include <cmath>

namespace Tavelo {

// A slider's value within its range; with wholeNumbers the value is rounded.
class UISlider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Sliders are owned by their screen's controller")
    Q_PROPERTY(float value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(float minValue READ minValue WRITE setMinValue NOTIFY rangeChanged)
    Q_PROPERTY(float maxValue READ maxValue WRITE setMaxValue NOTIFY rangeChanged)
    Q_PROPERTY(bool wholeNumbers READ wholeNumbers WRITE setWholeNumbers NOTIFY rangeChanged)
    Q_PROPERTY(bool interactable READ interactable WRITE setInteractable NOTIFY interactableChanged)
public:
    using QObject::QObject;

    float value() const { return m_value; }
    float minValue() const { return m_min; }
    float maxValue() const { return m_max; }
    bool wholeNumbers() const { return m_wholeNumbers; }
    bool interactable() const { return m_interactable; }

    void setValue(float value) {
        const float fitted = fit(value);
        // The comparison uses the fitted value: setting 7 on a 0..1 slider already at 1 signals
        // nothing.
        if (std::exchange(m_value, fitted) != fitted)
            emit valueChanged(fitted);
    }
    void setMinValue(float min) {
        m_min = min;
        // std::clamp needs its low bound not to exceed its high one, so the maximum moves along:
        // on 0..1, setMinValue(5) gives 5..5 and the value becomes 5.
        m_max = std::max(m_max, min);
        rangeUpdated();
    }
    void setMaxValue(float max) {
        m_max = max;
        m_min = std::min(m_min, max);
        rangeUpdated();
    }
    void setWholeNumbers(bool whole) {
        m_wholeNumbers = whole;
        rangeUpdated();
    }
    void setInteractable(bool interactable) {
        if (std::exchange(m_interactable, interactable) != interactable)
            emit interactableChanged();
    }

signals:
    void valueChanged(float value);
    void rangeChanged();
    void interactableChanged();

private:
    float fit(float value) const {
        // NaN compares false with both bounds, so clamping would let it through.
        if (std::isnan(value))
            value = m_min;
        value = std::clamp(value, m_min, m_max);
        return m_wholeNumbers ? std::round(value) : value;
    }
    void rangeUpdated() {
        // Listeners hear of the new limits before any valueChanged that results from them.
        emit rangeChanged();
        setValue(m_value);
    }

    float m_value = 0;
    float m_min = 0;
    float m_max = 1;
    bool m_wholeNumbers = false;
    bool m_interactable = true;
};

} // namespace Tavelo
