/*
 * Writes single-colour picture files for the image input tests and reads picture sizes back.
 */
#include "support/ImageInputFixture.h"

#include "platform/Picture.h"

#include <QImageReader>

namespace Tavelo::Testing {

QString galleryPicture(const QTemporaryDir& folder, const QString& name, QSize size, QColor color) {
    Picture picture(size.width(), size.height(), color);
    const QString path = folder.filePath(name);
    // The ending is matched by case, so "A.PNG" is written as JPEG.
    const QByteArray bytes =
        name.endsWith(QLatin1String(".png")) ? picture.encodePng() : picture.encodeJpeg(90);
    EXPECT_TRUE(DataFolder::writeBytes(path, bytes));
    return path;
}

QSize pictureSize(const QString& file) {
    // A missing or unreadable file gives an invalid size.
    return QImageReader(file).size();
}

} // namespace Tavelo::Testing
