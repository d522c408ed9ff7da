/*
 * Saves and restores a layer's pixels in square tiles. During a stroke saveBefore() copies each
 * tile once, finish() adds the matching after images, and from then on the step can be put back in
 * either direction. The step points to its layer without owning it, so the layer must outlive any
 * restore.
 */
#include "platform/painting/PaintStep.h"

#include "platform/painting/PaintLayer.h"

#include <QPainter>

namespace Tavelo {

namespace {
int tilesAcross(int pixels) {
    // Rounds up so that a partial tile at the edge counts: 100 pixels need 2 tiles, and 128 also
    // need 2.
    return (pixels + PaintStep::TILE - 1) / PaintStep::TILE;
}
} // namespace

void PaintStep::saveBefore(QRect area) {
    area &= QRect({0, 0}, m_layer->size());
    if (area.isEmpty())
        return;
    const int columns = tilesAcross(m_layer->width());
    if (m_saved.empty())
        m_saved.assign(std::size_t(columns) * std::size_t(tilesAcross(m_layer->height())), false);
    for (int ty = area.top() / TILE; ty <= area.bottom() / TILE; ++ty) {
        for (int tx = area.left() / TILE; tx <= area.right() / TILE; ++tx) {
            // On a layer 200 pixels wide there are 4 columns, so the tile at column 1, row 2 has
            // index 9.
            const std::size_t index = std::size_t(ty) * std::size_t(columns) + std::size_t(tx);
            // A tile met again already carries this stroke's paint; copying it now would lose the
            // state undo has to return to.
            if (m_saved[index])
                continue;
            m_saved[index] = true;
            const QPoint origin(tx * TILE, ty * TILE);
            m_tiles.push_back(
                {origin, m_layer->renderTarget().copy(QRect(origin, QSize(TILE, TILE))), {}});
        }
    }
}

void PaintStep::finish() {
    for (Tile& tile : m_tiles)
        tile.after = m_layer->renderTarget().copy(QRect(tile.origin, tile.before.size()));
    // The flags serve only while tiles are being collected, so their memory is not kept in the
    // history.
    m_saved = {};
}

void PaintStep::put(const Tile& tile, const QImage& pixels) const {
    QPainter painter(&m_layer->renderTarget());
    // Source mode replaces pixels outright, so transparent ones in the saved tile also erase
    // paint.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Edge tiles were copied with zero padding beyond the layer; the painter
    // clips that away.
    painter.drawImage(tile.origin, pixels);
}

void PaintStep::restoreBefore() const {
    for (const Tile& tile : m_tiles)
        put(tile, tile.before);
}

void PaintStep::restoreAfter() const {
    for (const Tile& tile : m_tiles)
        put(tile, tile.after);
}

// Covers whole tiles, so it can be larger than the painted area, but it includes every pixel a
// restore changes.
QRect PaintStep::bounds() const {
    QRect area;
    for (const Tile& tile : m_tiles)
        area |= QRect(tile.origin, QSize(TILE, TILE));
    return area & QRect({0, 0}, m_layer->size());
}

// Before finish() the after images are null and add nothing.
qsizetype PaintStep::bytes() const {
    qsizetype total = 0;
    for (const Tile& tile : m_tiles)
        total += tile.before.sizeInBytes() + tile.after.sizeInBytes();
    return total;
}

} // namespace Tavelo
