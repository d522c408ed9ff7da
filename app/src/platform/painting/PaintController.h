#pragma once

#include "platform/painting/PaintManager.h"
#include "platform/painting/PaintStep.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace Tavelo {

// A round brush with a hard edge. `size` is its diameter as a fraction of the
// picture's width, so a stroke looks the same on a small or a large picture
// and whatever the zoom.
struct PaintBrush {
    float size = 0.05f;
    QColor color = Qt::white;
};

// Holds the brush and turns a finger's path into strokes on the active layer
// of a painting. Points are in the picture's pixels; each one is joined to the
// previous one, so the stroke follows the finger without gaps.
class PaintController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A painting controller is owned by its screen's controller")
    Q_PROPERTY(float brushSize READ brushSize WRITE setBrushSize NOTIFY brushChanged)
public:
    explicit PaintController(PaintManager* manager, QObject* parent = nullptr);

    PaintBrush brush;
    float brushSize() const { return brush.size; }
    void setBrushSize(float size);
    // The brush's radius in picture pixels on the current painting.
    double brushRadius() const;

    // Without an active layer a stroke paints nothing.
    void beginStroke(QPointF picturePoint);
    void continueStroke(QPointF picturePoint);
    // The stroke becomes one step of the history.
    void endStroke();
    // Takes the stroke back as if it never was (a second finger came down).
    void cancelStroke();
    bool isStroking() const { return m_stroke.has_value(); }

signals:
    void brushChanged();
    // A stroke was kept in the history or taken back.
    void strokeEnded();

private:
    void paintSegment(QPointF from, QPointF to);

    QPointer<PaintManager> m_manager;
    std::optional<PaintStep> m_stroke;
    QPointF m_last;
};

} // namespace Tavelo
