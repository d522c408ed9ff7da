#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// A picture shown by a screen: either a texture in memory (a QImage, shown
// through the "mureva" image provider) or an address. fillAmount (0..1) is how
// much of it a bar shows.
class UIPicture : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pictures are owned by their screen's controller")
    Q_PROPERTY(QUrl source READ source NOTIFY sourceChanged)
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY sourceChanged)
    Q_PROPERTY(QSizeF size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(bool visible READ visible WRITE setVisible NOTIFY visibleChanged)
    Q_PROPERTY(float fillAmount READ fillAmount WRITE setFillAmount NOTIFY fillAmountChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    explicit UIPicture(QObject* parent = nullptr);
    ~UIPicture() override;

    // What QML's Image shows: the texture's provider address, else the url.
    QUrl source() const;
    QImage texture() const { return m_texture; }
    QUrl url() const { return m_url; }
    QSizeF size() const { return m_size; }
    bool visible() const { return m_visible; }
    float fillAmount() const { return m_fillAmount; }
    QColor color() const { return m_color; }

    void setTexture(const QImage& texture);
    void setUrl(const QUrl& url);
    void setSize(const QSizeF& size);
    void setVisible(bool visible);
    void setFillAmount(float amount); // clamped to 0..1
    void setColor(const QColor& color);

    // For the image provider: the texture of the picture with that id.
    static QImage textureById(quint64 id);
    static constexpr const char* PROVIDER = "mureva";

signals:
    void sourceChanged();
    void sizeChanged();
    void visibleChanged();
    void fillAmountChanged();
    void colorChanged();

private:
    quint64 m_id;
    int m_revision = 0; // in the address, so QML reloads a changed texture
    QImage m_texture;
    QUrl m_url;
    QSizeF m_size;
    bool m_visible = true;
    float m_fillAmount = 1;
    QColor m_color = Qt::white;
};

} // namespace Tavelo
