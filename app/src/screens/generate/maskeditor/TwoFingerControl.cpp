/*
 * Turns two touches, or a wheel factor, into a scale and position for the target item. A gesture
 * takes its baseline in OnPointerDown, OnDrag recomputes everything from that baseline, and
 * OnEndDrag commits scaleFactor to lastScaleFactor for the next one. Positions go through toWorld
 * into the parent's coordinates, so scaling the target does not disturb the measurements.
 */
#include "screens/generate/maskeditor/TwoFingerControl.h"

#include "platform/painting/PaintTouchArea.h"

#include <QLineF>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>

namespace Tavelo {

void TwoFingerControl::setTarget(QQuickItem* target) {
    if (m_target == target)
        return;
    m_target = target;
    if (target) {
        // Recorded before OnEnable, which moves the target back to exactly these values. A
        // disabled control only records them, and setEnabled(true) applies them later.
        originalPosition = position();
        originalScale = target->scale();
        if (m_enabled)
            OnEnable();
    }
    emit targetChanged();
}

void TwoFingerControl::setInput(PaintTouchArea* input) {
    if (m_input == input)
        return;
    // Drops the old input's connections, so that only the current one drives the gestures.
    if (m_input)
        disconnect(m_input, nullptr, this, nullptr);
    m_input = input;
    if (input) {
        connect(input, &PaintTouchArea::pointerDownEvent, this, &TwoFingerControl::OnPointerDown);
        connect(input, &PaintTouchArea::dragEvent, this, &TwoFingerControl::OnDrag);
        connect(input, &PaintTouchArea::endDragEvent, this, &TwoFingerControl::OnEndDrag);
    }
    emit inputChanged();
}

void TwoFingerControl::setEnabled(bool enabled) {
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    // A gesture cut short this way is not committed, and later drags are ignored until two fingers
    // come down again.
    m_gesture = false;
    if (enabled)
        OnEnable();
    emit enabledChanged();
}

void TwoFingerControl::OnEnable() {
    RestoreToOriginal();
    const QSizeF screen = screenSize();
    // Halved in whole pixels: a width of 1081 gives 540.
    screenCenterWorld = toWorld(QPointF(int(screen.width()) / 2, int(screen.height()) / 2));
}

void TwoFingerControl::OnPointerDown(const QList<QPointF>& touches) {
    if (!m_enabled || !m_target || touches.size() != 2)
        return;
    initialTouch1 = touches[0];
    initialTouch2 = touches[1];
    initialMidPoint = (initialTouch1 + initialTouch2) / 2;
    initialPosition = position();
    initialDistance = float(QLineF(initialTouch1, initialTouch2).length());
    // A gesture that ends without moving keeps the scale it started from.
    scaleFactor = lastScaleFactor;
    m_gesture = true;
}

void TwoFingerControl::OnDrag(const QList<QPointF>& touches) {
    if (!m_enabled || !m_target || !m_gesture || touches.size() != 2)
        return;
    // Fingers that came down on one spot cannot pinch: they only pan, rather
    // than dividing by zero into a scale and position that are no numbers.
    if (initialDistance > 0) {
        // Measured against the start of the gesture, not the previous drag, so errors do not add
        // up. From scale 2, fingers spreading from 100 to 300 ask for 6 and get the maximum, 4.
        scaleFactor =
            float(QLineF(touches[0], touches[1]).length()) * lastScaleFactor / initialDistance;
        if (scaleFactor > maxScaleFactor)
            scaleFactor = maxScaleFactor;
        if (scaleFactor < minScaleFactor)
            scaleFactor = minScaleFactor;
        setScale(scaleFactor);
    }
    const QPointF midPoint = (touches[0] + touches[1]) / 2;
    const QPointF panned = initialPosition + (toWorld(midPoint) - toWorld(initialMidPoint));
    // Pans first, then scales the offset from the centre by the change since the gesture began.
    // Going from scale 1 to 2, a target panned to 30 right of the centre lands 60 right of it.
    setPosition(screenCenterWorld + (panned - screenCenterWorld) / lastScaleFactor * scaleFactor);
}

void TwoFingerControl::OnEndDrag() {
    if (!m_gesture)
        return;
    m_gesture = false;
    lastScaleFactor = scaleFactor;
}

void TwoFingerControl::RestoreToOriginal() {
    m_gesture = false;
    lastScaleFactor = 1;
    scaleFactor = 1;
    if (!m_target)
        return;
    m_target->setScale(originalScale);
    setPosition(originalPosition);
    emit scaleChanged();
}

void TwoFingerControl::zoomAt(qreal factor, QPointF windowPoint) {
    // Written as a negation so that a factor that is not a number is refused along with zero and
    // negatives.
    if (!m_enabled || !m_target || m_gesture || !(factor > 0))
        return;
    const float scale = std::clamp(float(lastScaleFactor * factor), minScaleFactor, maxScaleFactor);
    // The ratio uses the clamped scale, so zooming in further at the maximum gives 1 and moves
    // nothing. It also needs the old lastScaleFactor, which is why that is updated afterwards.
    const QPointF fixed = toWorld(windowPoint);
    // The point under the pointer stays where it is on the screen.
    setPosition(fixed + (position() - fixed) * (scale / lastScaleFactor));
    lastScaleFactor = scaleFactor = scale;
    setScale(scale);
}

// Needs a target; callers check for one first.
QPointF TwoFingerControl::position() const {
    return m_target->position() + m_target->transformOriginPoint();
}

void TwoFingerControl::setPosition(QPointF position) {
    m_target->setPosition(position - m_target->transformOriginPoint());
}

void TwoFingerControl::setScale(qreal scale) {
    m_target->setScale(scale);
    emit scaleChanged();
}

QPointF TwoFingerControl::toWorld(QPointF screenPoint) const {
    const QQuickItem* parent = m_target ? m_target->parentItem() : nullptr;
    return parent ? parent->mapFromScene(screenPoint) : screenPoint;
}

QSizeF TwoFingerControl::screenSize() const {
    if (!m_target)
        return {};
    // A target outside a window is measured by its topmost ancestor instead.
    if (const QQuickWindow* window = m_target->window())
        return window->size();
    const QQuickItem* root = m_target;
    while (root->parentItem())
        root = root->parentItem();
    return root->size();
}

} // namespace Tavelo
