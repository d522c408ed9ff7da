#pragma once

#include "platform/painting/PaintHistory.h"
#include "platform/painting/PaintLayer.h"

#include <QImage>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <vector>

namespace Tavelo {

// A painting over a picture: layers of the picture's pixel size, the one that
// strokes go onto (the active layer), the undo history of whole strokes and
// the rendered composite of the visible layers that a PaintView shows.
class PaintManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A painting is owned by its screen's controller")
    Q_PROPERTY(bool initialized READ isInitialized NOTIFY initializedChanged)
public:
    using QObject::QObject;

    // Starts an empty painting of `pictureSize` pixels (no layers, empty
    // history); a second call starts over.
    void initialize(QSize pictureSize);
    bool isInitialized() const { return !m_composite.isNull(); }
    QSize size() const { return m_composite.size(); }

    // A new transparent layer on top of the others.
    PaintLayer* addNewLayer();
    // Strokes go onto `layer` from now on (one of this painting's, or none).
    void setActiveLayer(PaintLayer* layer);
    PaintLayer* activeLayer() const { return m_active; }
    const std::vector<std::unique_ptr<PaintLayer>>& layers() const { return m_layers; }

    PaintHistory* history() { return &m_history; }

    // Recomposes the whole painting from its layers (after undo or redo).
    void render();
    // Recomposes `area` only (as a stroke goes).
    void render(QRect area);
    // The visible layers composed, premultiplied ARGB.
    const QImage& composite() const { return m_composite; }

signals:
    void initializedChanged();
    // initialize() started a new painting: earlier layers are gone.
    void started();
    // `area` (picture pixels) of the composite changed.
    void rendered(QRect area);

private:
    std::vector<std::unique_ptr<PaintLayer>> m_layers;
    PaintLayer* m_active = nullptr;
    PaintHistory m_history;
    QImage m_composite;
};

} // namespace Tavelo
