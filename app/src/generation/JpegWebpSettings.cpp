// The settings text of JPEG and WebP pictures: diffusion servers write it as
// the EXIF UserComment, and some as a JPEG comment segment. Only the
// segments before the picture data are looked at.

#include "generation/PictureSettingsFormats.h"
#include "generation/PictureSettingsReader.h"

#include <QIODevice>
#include <QtEndian>

namespace Tavelo::PictureSettingsFormats {

namespace {

// The length is given because the literal holds zero bytes; without it the view would end after
// "Exif".
constexpr QByteArrayView EXIF_PREFIX("Exif\0\0", 6);

Outcome<QString> found(std::optional<QString> text) {
    if (!text || text->isEmpty())
        return Outcome<QString>::failure(PictureSettingsReader::NO_SETTINGS);
    return std::move(*text);
}

} // namespace

// Walks the segments in file order. An EXIF text is returned as soon as it is met, while a comment
// segment is only kept until the picture data starts, so EXIF wins even when the comment comes
// first.
Outcome<QString> readJpeg(QIODevice& device) {
    std::optional<QString> comment;
    for (;;) {
        auto marker = readExact(device, 2);
        if (!marker)
            return Outcome<QString>::failure(CUT_SHORT);
        if (quint8((*marker)[0]) != 0xff)
            return Outcome<QString>::failure(QStringLiteral("The picture file is damaged"));
        const quint8 code = quint8((*marker)[1]);
        if (code == 0xff) { // fill byte: the marker code follows
            // Steps back one byte so that the second 0xff opens the next pair: FF FF E1 is read as
            // FF FF, then as FF E1.
            device.seek(device.pos() - 1);
            continue;
        }
        if (code == 0x01 || (code >= 0xd0 && code <= 0xd7))
            continue;                     // markers without a length
        if (code == 0xda || code == 0xd9) // the picture data starts, or ends
            return found(std::move(comment));
        const auto lengthBytes = readExact(device, 2);
        if (!lengthBytes)
            return Outcome<QString>::failure(CUT_SHORT);
        // The stored length counts its own two bytes: 2 means an empty segment, while 0 or 1 turns
        // negative here and is refused.
        const qint64 length = qFromBigEndian<quint16>(lengthBytes->constData()) - 2;
        if (length < 0)
            return Outcome<QString>::failure(QStringLiteral("The picture file is damaged"));
        if (code != 0xe1 && code != 0xfe) {
            if (!skip(device, length))
                return Outcome<QString>::failure(CUT_SHORT);
            continue;
        }
        const auto data = readExact(device, length);
        if (!data)
            return Outcome<QString>::failure(CUT_SHORT);
        if (code == 0xfe && !comment)
            comment = QString::fromUtf8(*data).trimmed();
        else if (code == 0xe1 && data->startsWith(EXIF_PREFIX)) {
            if (auto text = exifUserComment(QByteArrayView(*data).sliced(EXIF_PREFIX.size())))
                return std::move(*text);
        }
    }
}

Outcome<QString> readWebp(QIODevice& device) {
    for (;;) {
        const auto header = readExact(device, 8);
        // Running out of chunks is the normal end of a picture without EXIF, hence NO_SETTINGS and
        // not CUT_SHORT.
        if (!header)
            return Outcome<QString>::failure(PictureSettingsReader::NO_SETTINGS);
        const qint64 size = qFromLittleEndian<quint32>(header->constData() + 4);
        // Chunks are padded to an even length, so a size of 5 takes 6 bytes. The 64-bit type keeps
        // the largest 32-bit size from overflowing.
        const qint64 padded = size + (size & 1);
        if (!header->startsWith("EXIF")) {
            if (!skip(device, padded))
                return Outcome<QString>::failure(CUT_SHORT);
            continue;
        }
        // Tested before the read, since the size comes from the file and can claim nearly 4 GiB.
        if (size > 2 * PictureSettingsReader::MAX_TEXT_BYTES)
            return Outcome<QString>::failure(
                QStringLiteral("The picture's EXIF block is larger than the app reads"));
        const auto data = readExact(device, size);
        if (!data)
            return Outcome<QString>::failure(CUT_SHORT);
        QByteArrayView tiff(*data);
        // The prefix may or may not be there; exifUserComment expects the bare TIFF structure.
        if (tiff.startsWith(EXIF_PREFIX))
            tiff = tiff.sliced(EXIF_PREFIX.size());
        return found(exifUserComment(tiff));
    }
}

} // namespace Tavelo::PictureSettingsFormats
