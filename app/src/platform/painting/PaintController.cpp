/*
 * Drives one stroke at a time from its first point to the history or back off the layer.
 * beginStroke() opens a PaintStep on the active layer, each point then goes through
 * paintSegment(), and endStroke() or cancelStroke() closes the step. Continuing, ending or
 * cancelling without an open stroke does nothing.
 */
#include "platform/painting/PaintController.h"

#include "platform/painting/BrushRaster.h"
#include "platform/painting/PaintManager.h"

#include <algorithm>
#include <cmath>

namespace Tavelo {

PaintController::PaintController(PaintManager* manager, QObject* parent)
    : QObject(parent)
    , m_manager(manager) {
    // A stroke in progress paints on a layer that a new painting discards.
    if (manager)
        connect(manager, &PaintManager::started, this, [this] { m_stroke.reset(); });
}

void PaintController::setBrushSize(float size) {
    if (!std::isfinite(size))
        return;
    // Negative sizes become 0, for which brushRadius() still gives half a pixel.
    size = std::max(size, 0.0f);
    if (std::exchange(brush.size, size) != size)
        emit brushChanged();
}

double PaintController::brushRadius() const {
    const int width = m_manager ? m_manager->size().width() : 0;
    // Half a pixel at least, so the smallest brush still leaves a line.
    return std::max(0.5, double(brush.size) * width / 2);
}

void PaintController::beginStroke(QPointF picturePoint) {
    m_stroke.reset();
    if (!m_manager || !m_manager->activeLayer())
        return;
    m_stroke.emplace(*m_manager->activeLayer());
    m_last = picturePoint;
    // A segment of no length paints a round dab, so a tap leaves a mark too.
    paintSegment(picturePoint, picturePoint);
}

void PaintController::continueStroke(QPointF picturePoint) {
    if (!m_stroke)
        return;
    paintSegment(m_last, picturePoint);
    m_last = picturePoint;
}

void PaintController::endStroke() {
    if (!m_stroke)
        return;
    // The after pixels must be recorded before the push: redo needs them and the history counts
    // their bytes.
    m_stroke->finish();
    if (m_manager)
        m_manager->history()->push(std::move(*m_stroke));
    // Moving the step out leaves the optional engaged, so it is reset before the signal for
    // isStroking() to be false in its handlers.
    m_stroke.reset();
    emit strokeEnded();
}

void PaintController::cancelStroke() {
    if (!m_stroke)
        return;
    m_stroke->restoreBefore();
    // Restoring changes only the layer; the composite follows with this render.
    if (m_manager)
        m_manager->render(m_stroke->bounds());
    m_stroke.reset();
    emit strokeEnded();
}

void PaintController::paintSegment(QPointF from, QPointF to) {
    if (!m_manager || !m_stroke)
        return;
    // The stroke stays on the layer it began on.
    PaintLayer& layer = m_stroke->layer();
    const double radius = brushRadius();
    // Must come before paintCapsule(), or the saved tiles would already hold the new paint.
    m_stroke->saveBefore(capsuleBounds(layer.size(), from, to, radius));
    const QRect touched =
        paintCapsule(layer.renderTarget(), from, to, radius, qPremultiply(brush.color.rgba()));
    m_manager->render(touched);
}

} // namespace Tavelo
