#include "screens/generate/pickers/TagRowLayout.h"

#include <cmath>

namespace Tavelo {

QPointF TagRowLayout::place(QPointF& cursor, double& rowStep, double containerWidth,
                            const QSizeF& size) const {
    // The row step is known from the first chip on, not only after a wrap:
    // a single row needs the same room below it as the last of several.
    rowStep = size.height() + spacing.y();
    if (cursor.x() + size.width() + padding.x() > containerWidth && cursor.x() > padding.x()) {
        cursor.setX(padding.x());
        cursor.setY(cursor.y() - rowStep);
    }
    const QPointF position = cursor;
    cursor.setX(cursor.x() + size.width() + spacing.x());
    return position;
}

TagRowLayout::Result TagRowLayout::layOut(double containerWidth,
                                          const std::vector<QSizeF>& chipSizes) const {
    Result result;
    QPointF cursor(padding.x(), -padding.y());
    double rowStep = 0;
    for (const QSizeF& size : chipSizes)
        result.positions.push_back(place(cursor, rowStep, containerWidth, size));
    result.next = cursor;
    result.containerSize = QSizeF(containerWidth, padding.y() + rowStep + std::abs(cursor.y()));
    return result;
}

} // namespace Tavelo
