#pragma once

#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>
#include <algorithm>

namespace Tavelo {

// The scroll position of a scrolling area, normalised to 0..1 on each axis.
// Vertically 1 is the top and 0 the bottom, as scroll offsets are stored.
class UIScrollView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Scroll views are owned by their screen's controller")
    Q_PROPERTY(QPointF normalizedPosition READ normalizedPosition WRITE setNormalizedPosition NOTIFY
                   normalizedPositionChanged)
    Q_PROPERTY(float verticalNormalizedPosition READ verticalNormalizedPosition WRITE
                   setVerticalNormalizedPosition NOTIFY normalizedPositionChanged)
public:
    using QObject::QObject;

    QPointF normalizedPosition() const { return m_position; }
    float verticalNormalizedPosition() const { return float(m_position.y()); }

    void setNormalizedPosition(const QPointF& position) {
        const QPointF fitted(std::clamp(position.x(), 0.0, 1.0),
                             std::clamp(position.y(), 0.0, 1.0));
        if (std::exchange(m_position, fitted) != fitted)
            emit normalizedPositionChanged();
    }
    void setVerticalNormalizedPosition(float y) {
        setNormalizedPosition({m_position.x(), double(y)});
    }

signals:
    void normalizedPositionChanged();

private:
    QPointF m_position{0, 1};
};

} // namespace Tavelo
