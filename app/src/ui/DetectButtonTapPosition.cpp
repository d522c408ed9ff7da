/*
 * Maps a press from window coordinates into the target button, works out its quarter and reports
 * it, first by signal, then by event.
 */
#include "ui/DetectButtonTapPosition.h"

#include <QQuickItem>

namespace Tavelo {

void DetectButtonTapPosition::setTargetButton(QQuickItem* item) {
    if (m_targetButton == item)
        return;
    m_targetButton = item;
    emit targetButtonChanged();
}

int DetectButtonTapPosition::quarterIndex(QPointF local, QSizeF size) {
    // Fractions from the left and from the bottom edge.
    const double x = local.x() / size.width();
    const double y = (size.height() - local.y()) / size.height();
    // In a 200 by 100 button, (150, 80) gives x 0.75 and y 0.2, hence 1 + 1 + 2 = 4.
    return 1 + (x > 0.5 ? 1 : 0) + (y <= 0.5 ? 2 : 0);
}

void DetectButtonTapPosition::OnPointerDown(QPointF scenePosition) {
    // A zero size would make quarterIndex divide by zero.
    if (!m_targetButton || m_targetButton->width() <= 0 || m_targetButton->height() <= 0)
        return;
    const int index =
        quarterIndex(m_targetButton->mapFromScene(scenePosition), m_targetButton->size());
    emit pointerDown(index);
    if (OnPointerDownEvent.hasHandlers())
        OnPointerDownEvent.raise(index);
}

} // namespace Tavelo
