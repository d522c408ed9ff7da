#pragma once

#include <QPointF>
#include <QSizeF>
#include <vector>

namespace Tavelo {

// Places chips left to right in rows inside a container of a given width,
// wrapping when a chip would reach into the right padding. Positions are of
// the chips' top-left corners with y growing downwards as negative values
// (the first row at y = -padding.y).
struct TagRowLayout {
    QPointF padding{5, 5}; // the container's inner margins
    QPointF spacing{5, 5}; // between chips and between rows

    struct Result {
        std::vector<QPointF> positions; // one per chip, in order
        QPointF next;                   // where a further chip would start
        QSizeF containerSize;
    };

    Result layOut(double containerWidth, const std::vector<QSizeF>& chipSizes) const;
    // Where one more chip of `size` goes after `cursor`; moves the cursor on
    // and sets `rowStep` when it wraps.
    QPointF place(QPointF& cursor, double& rowStep, double containerWidth,
                  const QSizeF& size) const;
};

} // namespace Tavelo
