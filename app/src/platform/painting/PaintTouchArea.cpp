/*
 * Sorts touch and mouse input into painting or a multi-finger gesture. The event handlers reduce
 * both kinds of input to pointerDown(), pointersMoved() and pointerUp(), which track the pointers
 * by id. Two flags hold the mode: m_painting while a stroke runs, m_multiTouch from the second
 * finger until none is left. They are not set together, because the second finger cancels the
 * stroke first.
 */
#include "platform/painting/PaintTouchArea.h"

#include "platform/painting/PaintController.h"
#include "platform/painting/PaintView.h"

#include <QMouseEvent>
#include <QTouchEvent>

namespace Tavelo {

PaintTouchArea::PaintTouchArea(QQuickItem* parent)
    : QQuickItem(parent) {
    // A QQuickItem receives neither touch nor mouse presses until it asks for them.
    setAcceptTouchEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

QPointF PaintTouchArea::picturePoint(QPointF scenePosition) const {
    return m_view ? m_view->picturePoint(scenePosition) : QPointF();
}

void PaintTouchArea::pointerDown(int id, QPointF scenePosition) {
    m_pointers.insert(id, scenePosition);
    if (m_pointers.size() == 1 && !m_multiTouch) {
        // Without a view or controller the finger is still tracked, so a second one can start the
        // gesture.
        if (m_controller && m_view) {
            m_controller->beginStroke(picturePoint(scenePosition));
            m_painting = true;
        }
        return;
    }
    if (m_painting) {
        if (m_controller)
            m_controller->cancelStroke();
        m_painting = false;
    }
    // A third finger ends the running drag and begins a new one with three positions, so listeners
    // do not compare lists of different lengths.
    if (m_multiTouch)
        emit endDragEvent(); // the gesture starts over with this set of fingers
    m_multiTouch = true;
    emit pointerDownEvent(touches());
}

void PaintTouchArea::pointersMoved(const QMap<int, QPointF>& scenePositions) {
    bool moved = false;
    for (auto it = scenePositions.begin(); it != scenePositions.end(); ++it) {
        // Ids that are not down, such as those dropped by cancelPointers(), are ignored.
        if (m_pointers.contains(it.key())) {
            m_pointers[it.key()] = it.value();
            moved = true;
        }
    }
    if (!moved)
        return;
    if (m_painting && m_controller)
        m_controller->continueStroke(picturePoint(m_pointers.first()));
    else if (m_multiTouch)
        emit dragEvent(touches());
}

void PaintTouchArea::pointerUp(int id) {
    // A release can arrive after the pointers were cancelled; its id is then unknown and nothing
    // more happens.
    if (!m_pointers.remove(id))
        return;
    if (m_painting) {
        if (m_controller)
            m_controller->endStroke();
        m_painting = false;
    }
    if (!m_multiTouch)
        return;
    emit endDragEvent();
    if (m_pointers.isEmpty())
        m_multiTouch = false;
    else
        emit pointerDownEvent(touches()); // the fingers left go on from here
}

void PaintTouchArea::cancelPointers() {
    if (m_painting && m_controller)
        m_controller->cancelStroke();
    if (m_multiTouch)
        emit endDragEvent();
    // With everything cleared, a second cancel, such as an ungrab after TouchCancel, changes
    // nothing.
    m_painting = m_multiTouch = false;
    m_pointers.clear();
}

void PaintTouchArea::touchEvent(QTouchEvent* event) {
    if (event->type() == QEvent::TouchCancel) {
        cancelPointers();
        return;
    }
    // Moves are gathered so that one event gives one drag signal. Presses go first: if finger 1
    // moves as finger 2 lands, the stroke is cancelled and the move counts as a drag.
    QMap<int, QPointF> moved;
    for (const QEventPoint& point : event->points()) {
        switch (point.state()) {
        case QEventPoint::Pressed:
            pointerDown(point.id(), point.scenePosition());
            break;
        case QEventPoint::Updated:
            moved.insert(point.id(), point.scenePosition());
            break;
        default:
            break;
        }
    }
    pointersMoved(moved);
    // Releases go last, so the moves of the same event are applied while all its fingers are still
    // down.
    for (const QEventPoint& point : event->points()) {
        if (point.state() == QEventPoint::Released)
            pointerUp(point.id());
    }
    event->accept();
}

void PaintTouchArea::mousePressEvent(QMouseEvent* event) {
    pointerDown(MOUSE_ID, event->scenePosition());
    // Accepting the press makes this item the mouse grabber, which brings it the moves and the
    // release.
    event->accept();
}

void PaintTouchArea::mouseMoveEvent(QMouseEvent* event) {
    pointersMoved({{MOUSE_ID, event->scenePosition()}});
    event->accept();
}

void PaintTouchArea::mouseReleaseEvent(QMouseEvent* event) {
    pointerUp(MOUSE_ID);
    event->accept();
}

} // namespace Tavelo
