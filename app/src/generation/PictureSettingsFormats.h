#pragma once

#include "generation/Outcome.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

class QIODevice;

// The container walkers behind PictureSettingsReader; each starts on the
// device right after the signature its caller checked.
namespace Tavelo::PictureSettingsFormats {

Outcome<QString> readPng(QIODevice& device);
Outcome<QString> readJpeg(QIODevice& device);
Outcome<QString> readWebp(QIODevice& device);

// The UserComment of an EXIF block (a TIFF structure, without the "Exif\0\0"
// prefix of JPEG's segment); none when it has none or cannot be read.
std::optional<QString> exifUserComment(QByteArrayView tiff);

// Exactly `count` bytes from the device, or none when it ends before.
std::optional<QByteArray> readExact(QIODevice& device, qint64 count);
// Moves `count` bytes on; false when that is past the end.
bool skip(QIODevice& device, qint64 count);

inline const QString CUT_SHORT = QStringLiteral("The picture file is cut short");

} // namespace Tavelo::PictureSettingsFormats
