/*
 * Owns the layers and flattens the visible ones into the composite. Painting code changes a
 * layer's pixels directly and then calls render() for the area, which recomposes it and tells
 * listeners through rendered(). Calling initialize() comes first; until then there is no composite
 * and no layer can be added.
 */
#include "platform/painting/PaintManager.h"

#include <QPainter>
#include <algorithm>

namespace Tavelo {

void PaintManager::initialize(QSize pictureSize) {
    m_active = nullptr;
    m_layers.clear();
    m_history.clear();
    // Read before the composite is replaced, since isInitialized() looks at that image.
    const bool wasInitialized = isInitialized();
    // An empty size is raised to 1 by 1, because a null composite would count as not initialized.
    m_composite = QImage(pictureSize.expandedTo({1, 1}), QImage::Format_ARGB32_Premultiplied);
    m_composite.fill(Qt::transparent);
    if (!wasInitialized)
        emit initializedChanged();
    emit started();
    emit rendered(m_composite.rect());
}

PaintLayer* PaintManager::addNewLayer() {
    if (!isInitialized())
        return nullptr;
    // Layers are held by pointer, so the address returned stays valid as the vector grows. The new
    // layer does not become active by itself.
    m_layers.push_back(std::make_unique<PaintLayer>(size()));
    return m_layers.back().get();
}

void PaintManager::setActiveLayer(PaintLayer* layer) {
    const bool ours = std::any_of(m_layers.begin(), m_layers.end(),
                                  [layer](const auto& own) { return own.get() == layer; });
    // The pointer is only compared, so null or a layer of another painting leaves no active layer.
    m_active = ours ? layer : nullptr;
}

void PaintManager::render() {
    render(m_composite.rect());
}

void PaintManager::render(QRect area) {
    area &= m_composite.rect();
    if (area.isEmpty())
        return;
    QPainter painter(&m_composite);
    // Source mode overwrites the old pixels with transparency; drawing transparent with SourceOver
    // would leave them in place.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(area, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const auto& layer : m_layers) {
        if (layer->visible)
            painter.drawImage(area.topLeft(), layer->renderTarget(), area);
    }
    // The painter lets go of the composite before listeners read it.
    painter.end();
    emit rendered(area);
}

} // namespace Tavelo
