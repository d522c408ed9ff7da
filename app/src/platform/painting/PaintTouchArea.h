#pragma once

#include "platform/painting/PaintController.h"
#include "platform/painting/PaintView.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// The touch surface over a painting. One finger (or the mouse) paints through
// the controller at the picture pixel under it, wherever the view has been
// zoomed or moved to. As soon as a second finger lands the stroke is taken
// back and the fingers belong to the two-finger gesture (reported through the
// pointer signals, in window positions); nothing paints again until every
// finger has left, so lifting one of two fingers never starts a stroke.
class PaintTouchArea : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Tavelo::PaintView* view MEMBER m_view NOTIFY viewChanged)
    Q_PROPERTY(Tavelo::PaintController* controller MEMBER m_controller NOTIFY controllerChanged)
public:
    explicit PaintTouchArea(QQuickItem* parent = nullptr);

    void setView(PaintView* view) { m_view = view; }
    void setController(PaintController* controller) { m_controller = controller; }

    // The input, in window positions, whether it came as touch or mouse.
    void pointerDown(int id, QPointF scenePosition);
    void pointersMoved(const QMap<int, QPointF>& scenePositions);
    void pointerUp(int id);
    // The platform took the input away: the stroke is taken back.
    void cancelPointers();

    static constexpr int MOUSE_ID = -1;

signals:
    void viewChanged();
    void controllerChanged();
    // Every finger on the surface, each time their set or positions change.
    void pointerDownEvent(const QList<QPointF>& touches);
    void dragEvent(const QList<QPointF>& touches);
    void endDragEvent();

protected:
    void touchEvent(QTouchEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void touchUngrabEvent() override { cancelPointers(); }
    void mouseUngrabEvent() override { cancelPointers(); }

private:
    QPointF picturePoint(QPointF scenePosition) const;
    QList<QPointF> touches() const { return m_pointers.values(); }

    QPointer<PaintView> m_view;
    QPointer<PaintController> m_controller;
    QMap<int, QPointF> m_pointers; // window positions by pointer id
    bool m_painting = false;
    bool m_multiTouch = false; // two or more fingers came down since all were up
};

} // namespace Tavelo
