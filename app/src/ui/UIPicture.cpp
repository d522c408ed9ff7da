/*
 * Publishes each picture's texture in a table shared by all pictures, keyed by id and guarded by
 * one mutex. source() gives QML an address holding that id, and textureById() looks the image up
 * again.
 */
#include "ui/UIPicture.h"

#include <QHash>
#include <QMutex>
#include <algorithm>
#include <atomic>

namespace Tavelo {

namespace {
// The image provider may ask from QML's loader thread.
QMutex texturesMutex;
QHash<quint64, QImage>& textures() {
    static QHash<quint64, QImage> byId;
    return byId;
}
// Ids start at 1, so 0, which toULongLong() returns for unreadable text, finds no texture.
std::atomic<quint64> nextId{1};
} // namespace

UIPicture::UIPicture(QObject* parent)
    : QObject(parent)
    , m_id(nextId++) {}

UIPicture::~UIPicture() {
    QMutexLocker lock(&texturesMutex);
    textures().remove(m_id);
}

QUrl UIPicture::source() const {
    // A texture takes precedence over the URL; setting a null texture brings the URL back.
    if (!m_texture.isNull())
        return QUrl(QStringLiteral("image://%1/%2/%3")
                        .arg(QLatin1String(PROVIDER))
                        .arg(m_id)
                        .arg(m_revision));
    return m_url;
}

QImage UIPicture::textureById(quint64 id) {
    QMutexLocker lock(&texturesMutex);
    return textures().value(id);
}

void UIPicture::setTexture(const QImage& texture) {
    m_texture = texture;
    // The new revision changes the address, so QML asks for the image again instead of keeping the
    // old one.
    ++m_revision;
    {
        // The lock ends with this block, before sourceChanged: a slot calling textureById() would
        // otherwise deadlock on the non-recursive mutex.
        QMutexLocker lock(&texturesMutex);
        if (texture.isNull())
            textures().remove(m_id);
        else
            textures().insert(m_id, texture);
    }
    emit sourceChanged();
}

void UIPicture::setUrl(const QUrl& url) {
    if (std::exchange(m_url, url) != url)
        emit sourceChanged();
}

void UIPicture::setSize(const QSizeF& size) {
    if (std::exchange(m_size, size) != size)
        emit sizeChanged();
}

void UIPicture::setVisible(bool visible) {
    if (std::exchange(m_visible, visible) != visible)
        emit visibleChanged();
}

void UIPicture::setFillAmount(float amount) {
    const float fitted = std::clamp(amount, 0.0f, 1.0f);
    if (std::exchange(m_fillAmount, fitted) != fitted)
        emit fillAmountChanged();
}

void UIPicture::setColor(const QColor& color) {
    if (std::exchange(m_color, color) != color)
        emit colorChanged();
}

} // namespace Tavelo
