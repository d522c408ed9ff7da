#include "platform/painting/PaintLayer.h"

namespace Tavelo {

PaintLayer::PaintLayer(QSize size)
    : m_target(size, QImage::Format_ARGB32_Premultiplied) {
    m_target.fill(Qt::transparent);
}

QImage PaintLayer::readPixels(QRect area) const {
    // Dropping the alpha of premultiplied pixels is compositing over black.
    return m_target.copy(area.intersected(m_target.rect())).convertToFormat(QImage::Format_RGB888);
}

} // namespace Tavelo
