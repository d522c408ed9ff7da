#include "screens/generate/form/ImageInputFile.h"

#include "core/AppManager.h"
#include "generation/Thumbnails.h"
#include "platform/DataFolder.h"
#include "platform/Log.h"

#include <QImageReader>

namespace Tavelo::ImageInputFile {

namespace {

// Pictures up to this many pixels are decoded whole and resized by the app's
// own bilinear resize; larger ones are scaled while decoding, so that a
// 12,000 × 8,000 photo never sits in memory at full size.
constexpr qint64 WHOLE_DECODE_PIXELS = 24'000'000;

std::optional<Picture> decodeLimited(const QString& file, QSize size, QSize target) {
    if (qint64(size.width()) * size.height() <= WHOLE_DECODE_PIXELS) {
        const auto bytes = DataFolder::readBytes(file);
        const auto whole = bytes ? Picture::decode(*bytes) : std::nullopt;
        if (!whole)
            return std::nullopt;
        return AppManager::resizeTexture(*whole, target.width(), target.height());
    }
    QImageReader reader(file);
    reader.setScaledSize(target);
    QImage image;
    if (!reader.read(&image))
        return std::nullopt;
    return Picture(std::move(image));
}

} // namespace

QSize limitedSize(QSize size, int maxLength) {
    if (size.width() <= maxLength && size.height() <= maxLength)
        return size;
    return Thumbnails::resizedSize(size, maxLength, maxLength);
}

std::optional<Stored> store(const QString& pickedFile, std::optional<int> maxLength) {
    // Read before anything is written: a damaged pick must not replace the
    // copy another mode's configuration still points at.
    const QSize size = QImageReader(pickedFile).size();
    if (!size.isValid()) {
        Log::warning(QStringLiteral("The picked file is no readable picture: ") + pickedFile,
                     Log::ui());
        return std::nullopt;
    }
    Stored stored{DataFolder::filePath(FILE_NAME), size, false};
    const QSize target = maxLength ? limitedSize(size, *maxLength) : size;
    if (target == size) {
        if (!DataFolder::copy(pickedFile, stored.path))
            return std::nullopt;
        return stored;
    }
    const auto resized = decodeLimited(pickedFile, size, target);
    if (!resized || !DataFolder::writeBytes(stored.path, resized->encodeJpeg(JPEG_QUALITY)))
        return std::nullopt;
    stored.size = QSize(resized->width(), resized->height());
    stored.resized = true;
    return stored;
}

} // namespace Tavelo::ImageInputFile
