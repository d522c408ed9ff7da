#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

namespace Tavelo {

// One layer of a painting: a picture-sized render target that starts fully
// transparent. Strokes paint premultiplied colour into it, so reading it back
// without alpha gives the painted colour over black.
class PaintLayer {
public:
    explicit PaintLayer(QSize size);

    int width() const { return m_target.width(); }
    int height() const { return m_target.height(); }
    QSize size() const { return m_target.size(); }

    // The layer's pixels (ARGB32, premultiplied).
    const QImage& renderTarget() const { return m_target; }
    QImage& renderTarget() { return m_target; }

    // The pixels of `area` (clipped to the layer) as 8-bit RGB without alpha:
    // what is painted in its colour, the rest black.
    QImage readPixels(QRect area) const;

    bool visible = true;

private:
    QImage m_target;
};

} // namespace Tavelo
