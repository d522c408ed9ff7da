#pragma once

#include "generation/Outcome.h"

#include <QByteArray>
#include <QString>

class QIODevice;

// The generation settings text ("infotext") that diffusion servers write into
// their picture files: a PNG's "parameters" text chunk (tEXt, zTXt or iTXt),
// a JPEG's or WebP's EXIF UserComment, else a JPEG's comment segment. Only
// the container's headers and the one chunk are read, never the pixels, so a
// picture of any size costs a few small reads.
//
// A file without such a text is an Outcome error with NO_SETTINGS as its
// message; any other error says what is wrong with the file.
namespace Tavelo::PictureSettingsReader {

inline const QString NO_SETTINGS = QStringLiteral("The picture carries no generation settings");

// The most text a settings chunk may hold (compressed ones: once inflated).
// Real settings are a few kilobytes; more is refused, not read into memory.
inline constexpr qint64 MAX_TEXT_BYTES = qint64(1) << 20;

// The device must be open for reading and seekable.
Outcome<QString> read(QIODevice& device);
Outcome<QString> readFile(const QString& path);
Outcome<QString> readBytes(const QByteArray& bytes);

} // namespace Tavelo::PictureSettingsReader
