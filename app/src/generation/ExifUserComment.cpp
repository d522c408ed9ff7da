// EXIF's UserComment (tag 0x9286 of the Exif sub-directory) out of a TIFF
// structure, every offset checked against the block before it is followed.

#include "generation/PictureSettingsFormats.h"

#include <QStringDecoder>
#include <QtEndian>

namespace Tavelo::PictureSettingsFormats {

namespace {

constexpr quint16 TAG_EXIF_DIRECTORY = 0x8769;
constexpr quint16 TAG_USER_COMMENT = 0x9286;
constexpr qsizetype CHARSET_BYTES = 8;

class Tiff {
public:
    explicit Tiff(QByteArrayView bytes)
        : m_bytes(bytes)
        , m_bigEndian(bytes.startsWith("MM")) {}

    bool valid() const { return m_bytes.startsWith("II*\0") || m_bytes.startsWith("MM\0*"); }
    bool bigEndian() const { return m_bigEndian; }

    std::optional<quint32> u32(qint64 at) const {
        if (at < 0 || at + 4 > m_bytes.size())
            return std::nullopt;
        const char* p = m_bytes.data() + at;
        return m_bigEndian ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    }
    std::optional<quint16> u16(qint64 at) const {
        if (at < 0 || at + 2 > m_bytes.size())
            return std::nullopt;
        const char* p = m_bytes.data() + at;
        return m_bigEndian ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
    }

    // The value bytes of `tag` in the directory at `offset`: inline when they
    // fit the entry's four bytes, else where the entry points.
    std::optional<QByteArrayView> entry(quint32 offset, quint16 tag) const {
        const auto entries = u16(offset);
        if (!entries)
            return std::nullopt;
        for (quint16 n = 0; n < *entries; ++n) {
            const qint64 at = qint64(offset) + 2 + qint64(n) * 12;
            const auto entryTag = u16(at);
            const auto type = u16(at + 2);
            const auto count = u32(at + 4);
            if (!entryTag || !type || !count || at + 12 > m_bytes.size())
                return std::nullopt;
            if (*entryTag != tag)
                continue;
            const qint64 length = qint64(*count) * typeBytes(*type);
            if (length <= 4)
                return m_bytes.sliced(at + 8, length);
            const auto where = u32(at + 8);
            if (!where || qint64(*where) + length > m_bytes.size())
                return std::nullopt;
            return m_bytes.sliced(*where, length);
        }
        return std::nullopt;
    }

private:
    // The size of one value of a TIFF field type.
    static qint64 typeBytes(quint16 type) {
        switch (type) {
        case 3:
        case 8:
            return 2; // SHORT, SSHORT
        case 4:
        case 9:
        case 11:
            return 4; // LONG, SLONG, FLOAT
        case 5:
        case 10:
        case 12:
            return 8; // RATIONAL, SRATIONAL, DOUBLE
        default:
            return 1; // BYTE, ASCII, UNDEFINED...
        }
    }

    QByteArrayView m_bytes;
    bool m_bigEndian;
};

// UTF-16 text whose byte order its writer chose: a byte-order mark, else
// the half of each pair that holds the zeros of Latin text, else the
// block's own order.
QString utf16(QByteArrayView bytes, bool blockBigEndian) {
    if (bytes.startsWith("\xfe\xff") || bytes.startsWith("\xff\xfe"))
        return QStringDecoder(QStringDecoder::Utf16)(bytes);
    qsizetype evenZeros = 0, oddZeros = 0;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        evenZeros += bytes[i] == 0;
        oddZeros += bytes[i + 1] == 0;
    }
    const bool bigEndian = evenZeros != oddZeros ? evenZeros > oddZeros : blockBigEndian;
    return QStringDecoder(bigEndian ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE)(bytes);
}

QString commentText(QByteArrayView value, bool blockBigEndian) {
    const QByteArrayView charset = value.first(qMin(value.size(), CHARSET_BYTES));
    const QByteArrayView text = value.sliced(charset.size());
    QString decoded =
        charset.startsWith("UNICODE") ? utf16(text, blockBigEndian) : QString::fromUtf8(text);
    while (decoded.endsWith(QChar(0)))
        decoded.chop(1);
    return decoded.trimmed();
}

} // namespace

std::optional<QString> exifUserComment(QByteArrayView bytes) {
    const Tiff tiff(bytes);
    const auto first = tiff.u32(4);
    if (!tiff.valid() || !first)
        return std::nullopt;
    auto value = tiff.entry(*first, TAG_USER_COMMENT);
    if (!value) {
        const auto pointer = tiff.entry(*first, TAG_EXIF_DIRECTORY);
        if (!pointer || pointer->size() != 4)
            return std::nullopt;
        const quint32 exif = tiff.bigEndian() ? qFromBigEndian<quint32>(pointer->data())
                                              : qFromLittleEndian<quint32>(pointer->data());
        value = tiff.entry(exif, TAG_USER_COMMENT);
    }
    if (!value || value->size() <= CHARSET_BYTES)
        return std::nullopt;
    QString text = commentText(*value, tiff.bigEndian());
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace Tavelo::PictureSettingsFormats
