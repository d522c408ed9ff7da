/*
 * Finds the texture by the part of the id before the first slash, ignoring the revision, and
 * scales it to a requested non-empty size, keeping its proportions.
 */
#include "ui/PictureImageProvider.h"

#include "ui/UIPicture.h"

namespace Tavelo {

QImage PictureImageProvider::requestImage(const QString& id, QSize* size,
                                          const QSize& requestedSize) {
    QImage image = UIPicture::textureById(id.section(QLatin1Char('/'), 0, 0).toULongLong());
    if (!image.isNull() && requestedSize.isValid() && !requestedSize.isEmpty())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (size)
        *size = image.size();
    return image;
}

} // namespace Tavelo
