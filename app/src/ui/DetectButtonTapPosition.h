#pragma once

#include "ui/UIEvent.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// Tells which quarter of `targetButton` a finger went down on: 1 top left,
// 2 top right, 3 bottom left, 4 bottom right. A press on the vertical middle
// line counts as left, one on the horizontal middle line as bottom. Fires on
// the press, not on release.
class DetectButtonTapPosition : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        QQuickItem* targetButton READ targetButton WRITE setTargetButton NOTIFY targetButtonChanged)
public:
    using OnPointerDownHandler = std::function<void(int)>;

    using QObject::QObject;

    QQuickItem* targetButton() const { return m_targetButton; }
    void setTargetButton(QQuickItem* item);

    // A press at `scenePosition` (window coordinates).
    Q_INVOKABLE void OnPointerDown(QPointF scenePosition);

    // The quarter of a press at `local` (the rectangle's top-left origin, y
    // downwards) within a rectangle of `size`.
    static int quarterIndex(QPointF local, QSizeF size);

    UIEvent<int> OnPointerDownEvent;

signals:
    void targetButtonChanged();
    // For layouts that react in QML.
    void pointerDown(int index);

private:
    QPointer<QQuickItem> m_targetButton;
};

} // namespace Tavelo
