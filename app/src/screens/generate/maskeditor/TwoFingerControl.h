#pragma once

#include "platform/painting/PaintTouchArea.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// Two-finger zoom and pan of `target` (the painting over its picture). The
// pinch scales it between minScaleFactor and maxScaleFactor, each gesture
// going on from the scale the previous one reached, and moving both fingers
// moves it; the position is scaled about the screen's centre. One finger never
// moves it. Positions are the target's transform origin (its centre unless
// set otherwise) in its parent's coordinates; touches come in window
// positions, from `input` or through the On... calls.
class TwoFingerControl : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(Tavelo::PaintTouchArea* input READ input WRITE setInput NOTIFY inputChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(float scaleFactor READ currentScale NOTIFY scaleChanged)
public:
    using QObject::QObject;

    QQuickItem* target() const { return m_target; }
    // Stores the target's position and scale as the ones to go back to (set
    // it once the target has been placed), then starts as when enabled.
    void setTarget(QQuickItem* target);
    PaintTouchArea* input() const { return m_input; }
    void setInput(PaintTouchArea* input);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    float currentScale() const { return scaleFactor; }

    // Puts back the stored position and scale, and finds the screen's centre.
    void OnEnable();
    void OnPointerDown(const QList<QPointF>& touches);
    void OnDrag(const QList<QPointF>& touches);
    void OnEndDrag();
    Q_INVOKABLE void RestoreToOriginal();
    // A desktop's zoom (wheel turns, a touchpad pinch): the scale times
    // `factor`, within the same bounds as a pinch, about the window point
    // under the pointer. Ignored while two fingers are down.
    Q_INVOKABLE void zoomAt(qreal factor, QPointF windowPoint);

    QPointF initialTouch1, initialTouch2;
    float initialDistance = 0;
    QPointF initialPosition;
    QPointF initialMidPoint;
    QPointF originalPosition;
    qreal originalScale = 1;
    float lastScaleFactor = 1;
    float scaleFactor = 1;
    float maxScaleFactor = 4;
    float minScaleFactor = 0.5f;
    QPointF screenCenterWorld;

signals:
    void targetChanged();
    void inputChanged();
    void enabledChanged();
    void scaleChanged();

private:
    QPointF position() const;
    void setPosition(QPointF position);
    void setScale(qreal scale);
    QPointF toWorld(QPointF screenPoint) const;
    QSizeF screenSize() const;

    QPointer<QQuickItem> m_target;
    QPointer<PaintTouchArea> m_input;
    bool m_enabled = true;
    bool m_gesture = false; // two fingers came down and have not been lifted
};

} // namespace Tavelo
