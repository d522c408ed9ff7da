/*
 * Shows a painting's composite scaled to the item, optionally in a single tint. The manager's
 * rendered() signal leads to onRendered(), which refreshes that area of the private copy m_shown
 * and schedules a repaint, and paint() draws the copy. picturePoint() goes the other way, from
 * window positions to picture pixels.
 */
#include "platform/painting/PaintView.h"

#include "platform/painting/PaintManager.h"

#include <QPainter>

namespace Tavelo {

PaintView::PaintView(QQuickItem* parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(false); // a mask's pixels stay sharp when zoomed in
}

void PaintView::setManager(PaintManager* manager) {
    if (m_manager == manager)
        return;
    // The former painting must no longer report here, as onRendered() reads whichever manager is
    // current.
    if (m_manager)
        disconnect(m_manager, nullptr, this, nullptr);
    m_manager = manager;
    // Dropping the copy makes the next onRendered() rebuild it in full, even if the new painting
    // has the same size.
    m_shown = {};
    if (manager) {
        connect(manager, &PaintManager::rendered, this, &PaintView::onRendered);
        if (manager->isInitialized())
            onRendered(manager->composite().rect());
    }
    emit managerChanged();
    // Needed when there is no painting to show, so that the old picture disappears.
    update();
}

void PaintView::setTint(const QColor& tint) {
    if (m_tint == tint)
        return;
    m_tint = tint;
    // Tinting overwrote the colours in m_shown, so they are fetched again from the composite.
    if (m_manager && m_manager->isInitialized())
        onRendered(m_manager->composite().rect());
    emit tintChanged();
}

QPointF PaintView::toPicture(QPointF local, QSizeF itemSize, QSize pictureSize) {
    // Avoids dividing by zero before the item has a size.
    if (itemSize.isEmpty())
        return {};
    // In an item 500 wide showing a picture 1000 wide, x 100 becomes 200. Points outside the item
    // are not clamped and land outside the picture.
    return {local.x() * pictureSize.width() / itemSize.width(),
            local.y() * pictureSize.height() / itemSize.height()};
}

QPointF PaintView::picturePoint(QPointF scenePosition) const {
    if (!m_manager)
        return {};
    // mapFromScene() undoes the item's zoom and position, so the point is right wherever the view
    // has moved.
    return toPicture(mapFromScene(scenePosition), size(), m_manager->size());
}

void PaintView::onRendered(QRect area) {
    const QImage& composite = m_manager->composite();
    if (m_shown.size() != composite.size()) {
        m_shown = QImage(composite.size(), QImage::Format_ARGB32_Premultiplied);
        // The new image starts with undefined pixels, so all of it must be copied, not just the
        // changed area.
        area = composite.rect();
    }
    QPainter painter(&m_shown);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(area.topLeft(), composite, area);
    if (m_tint.isValid()) {
        // SourceIn keeps the copied alpha as coverage and replaces the colour, so all paint takes
        // the tint and empty pixels stay empty.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(area, m_tint);
    }
    painter.end();
    if (width() <= 0 || height() <= 0 || composite.isNull())
        return;
    // Repaint only the part of the item over the changed pixels.
    const double sx = width() / composite.width(), sy = height() / composite.height();
    // At half scale, x 101 with width 3 spans 50.5 to 52, is rounded out to 50 to 52, and grows by
    // the margin to 49 to 53.
    update(QRectF(area.x() * sx, area.y() * sy, area.width() * sx, area.height() * sy)
               .toAlignedRect()
               .adjusted(-1, -1, 1, 1));
}

void PaintView::paint(QPainter* painter) {
    if (m_shown.isNull())
        return;
    painter->drawImage(boundingRect(), m_shown);
}

} // namespace Tavelo
