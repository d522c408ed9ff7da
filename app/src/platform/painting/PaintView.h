#pragma once

#include "platform/painting/PaintManager.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// Shows a painting stretched over the item (placed exactly over its picture).
// With a tint the painted pixels show in that colour instead of their own, so
// a white mask can be shown in the accent colour; the item's opacity makes it
// see-through. The item may be scaled and moved (zoom and pan): picture points
// are found through its own mapping.
class PaintView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Tavelo::PaintManager* manager READ manager WRITE setManager NOTIFY managerChanged)
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY tintChanged)
public:
    explicit PaintView(QQuickItem* parent = nullptr);

    PaintManager* manager() const { return m_manager; }
    void setManager(PaintManager* manager);
    QColor tint() const { return m_tint; }
    void setTint(const QColor& tint);

    // The picture pixel under a window position.
    QPointF picturePoint(QPointF scenePosition) const;
    // The picture pixel under `local` (item coordinates) of an item of
    // `itemSize` showing a picture of `pictureSize`.
    static QPointF toPicture(QPointF local, QSizeF itemSize, QSize pictureSize);

    void paint(QPainter* painter) override;
    // What paint() draws, at the picture's size.
    const QImage& shown() const { return m_shown; }

signals:
    void managerChanged();
    void tintChanged();

private:
    void onRendered(QRect area);

    QPointer<PaintManager> m_manager;
    QColor m_tint;
    QImage m_shown;
};

} // namespace Tavelo
