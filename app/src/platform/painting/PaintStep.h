#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <vector>

namespace Tavelo {

class PaintLayer;

// What one whole stroke changed on a layer, kept as the tiles it touched, each
// as it was before and after the stroke. Tiles are saved before the stroke
// first paints on them, so a step costs memory only where it painted.
class PaintStep {
public:
    explicit PaintStep(PaintLayer& layer)
        : m_layer(&layer) {}

    // Saves the tiles of `area` that this step has not saved yet; call before
    // painting there.
    void saveBefore(QRect area);
    // Records the tiles as the stroke left them; call when it ends.
    void finish();

    void restoreBefore() const;
    void restoreAfter() const;

    PaintLayer& layer() const { return *m_layer; }
    bool isEmpty() const { return m_tiles.empty(); }
    QRect bounds() const;
    qsizetype bytes() const;

    static constexpr int TILE = 64;

private:
    struct Tile {
        QPoint origin;
        QImage before, after;
    };
    void put(const Tile& tile, const QImage& pixels) const;

    PaintLayer* m_layer;
    std::vector<Tile> m_tiles;
    std::vector<bool> m_saved; // per tile of the layer, row by row
};

} // namespace Tavelo
