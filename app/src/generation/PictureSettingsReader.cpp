/*
 * Recognises a picture by its first bytes, not by its file name, and hands the device to the
 * matching walker; files and byte arrays are both wrapped as devices for the one read().
 */
#include "generation/PictureSettingsReader.h"

#include "generation/PictureSettingsFormats.h"

#include <QBuffer>
#include <QFile>

namespace Tavelo::PictureSettingsReader {

using namespace PictureSettingsFormats;

Outcome<QString> read(QIODevice& device) {
    // Peeking leaves the position alone, so each branch skips just its own signature.
    const QByteArray start = device.peek(12);
    if (start.startsWith("\x89PNG\r\n\x1a\n")) {
        device.skip(8);
        return readPng(device);
    }
    if (start.startsWith("\xff\xd8")) {
        device.skip(2);
        return readJpeg(device);
    }
    // Bytes 4 to 7 hold a size and are not compared. The length test stops a short "RIFFWEBP" from
    // matching.
    if (start.size() == 12 && start.startsWith("RIFF") && start.endsWith("WEBP")) {
        device.skip(12);
        return readWebp(device);
    }
    return Outcome<QString>::failure(QStringLiteral("The file is not a PNG, JPEG or WebP picture"));
}

Outcome<QString> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Outcome<QString>::failure(QStringLiteral("The file cannot be opened: ") +
                                         file.errorString());
    return read(file);
}

Outcome<QString> readBytes(const QByteArray& bytes) {
    QBuffer buffer;
    // The data has to be set before opening; QBuffer ignores setData on an open buffer.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return read(buffer);
}

} // namespace Tavelo::PictureSettingsReader
