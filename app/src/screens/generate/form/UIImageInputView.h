#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// The input-picture area of a picture mode: the layout reports the width it
// gives the picture, the controller sets the heights that keep the picture's
// aspect ratio.
class UIImageInputView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a picture mode's controller")
    Q_PROPERTY(double pictureWidth READ pictureWidth WRITE setPictureWidth NOTIFY sizeChanged)
    Q_PROPERTY(double pictureHeight READ pictureHeight NOTIFY sizeChanged)
    Q_PROPERTY(double height READ height NOTIFY sizeChanged)
public:
    using QObject::QObject;

    double pictureWidth() const { return m_pictureWidth; }
    double pictureHeight() const { return m_pictureHeight; }
    double height() const { return m_height; }

    void setPictureWidth(double width) {
        if (width <= 0 || width == m_pictureWidth)
            return;
        m_pictureWidth = width;
        emit sizeChanged();
        emit pictureWidthChanged();
    }
    void setPictureHeight(double height) { update(m_pictureHeight, height); }
    void setHeight(double height) { update(m_height, height); }

signals:
    void sizeChanged();
    void pictureWidthChanged(); // by the layout: the heights follow

private:
    void update(double& field, double value) {
        if (std::exchange(field, value) != value)
            emit sizeChanged();
    }

    double m_pictureWidth = 348; // the phone window less margins and padding
    double m_pictureHeight = 0;
    double m_height = 250;
};

} // namespace Tavelo
