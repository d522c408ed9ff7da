// A PNG's "parameters" text chunk. Chunks are walked by their headers; the
// data of every other chunk (the pixels among them) is skipped unread.

#include "generation/PictureSettingsFormats.h"
#include "generation/PictureSettingsReader.h"

#include <QIODevice>
#include <QtEndian>
#include <zlib.h>

namespace Tavelo::PictureSettingsFormats {

namespace {

using PictureSettingsReader::MAX_TEXT_BYTES;

// The match is on the whole name and on case, so "Parameters" or "parameters2" names some other
// text chunk.
constexpr QByteArrayView KEYWORD = "parameters";
// A keyword is 1-79 bytes and its terminating zero.
constexpr qint64 MAX_KEYWORD_BYTES = 80;

const QString TOO_LONG =
    QStringLiteral("The picture's settings text is longer than the %1 bytes the app reads")
        .arg(MAX_TEXT_BYTES);
const QString DAMAGED_TEXT = QStringLiteral("The picture's settings text is damaged");

// A zlib stream inflated, refused past MAX_TEXT_BYTES.
Outcome<QByteArray> inflated(QByteArrayView compressed) {
    // Zeroing the struct leaves the allocator hooks null, which makes zlib use its own, and gives
    // inflateInit an empty input to start from.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return Outcome<QByteArray>::failure(DAMAGED_TEXT);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = uInt(compressed.size());
    QByteArray out;
    char buffer[16384];
    int status = Z_OK;
    // Each pass refills the same 16384-byte buffer. The limit is tested after every pass, so a
    // small stream that expands enormously is stopped with at most one buffer of excess in memory.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        // Append before looking at the status, because the last piece of output arrives in the
        // same call that reports Z_STREAM_END.
        out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        if (out.size() > MAX_TEXT_BYTES) {
            // Every way out after inflateInit has to call inflateEnd, or zlib's window and state
            // leak.
            inflateEnd(&stream);
            return Outcome<QByteArray>::failure(TOO_LONG);
        }
        if (status == Z_BUF_ERROR && stream.avail_in == 0)
            break; // the stream ends before its end
    }
    inflateEnd(&stream);
    // Only a stream that reached its own end counts. Corrupt input, a required preset dictionary
    // and a stream cut short all arrive here, and the partial output is dropped.
    if (status != Z_STREAM_END)
        return Outcome<QByteArray>::failure(DAMAGED_TEXT);
    return out;
}

// The text of a tEXt, zTXt or iTXt chunk's data after its keyword's zero.
Outcome<QString> chunkText(QByteArrayView type, QByteArrayView data) {
    // PNG defines tEXt and zTXt as Latin-1, where each byte is one character; only iTXt is UTF-8.
    if (type == "tEXt")
        return QString::fromLatin1(data);
    if (type == "zTXt") {
        // The byte after the keyword's zero is the compression method, and PNG defines only 0,
        // deflate in a zlib stream.
        if (data.isEmpty() || data[0] != 0)
            return Outcome<QString>::failure(DAMAGED_TEXT);
        auto text = inflated(data.sliced(1));
        if (!text)
            return Outcome<QString>::failure(text.message());
        return QString::fromLatin1(text.value());
    }
    // iTXt: compression flag, method, language tag, translated keyword, text.
    if (data.size() < 2)
        return Outcome<QString>::failure(DAMAGED_TEXT);
    const bool compressed = data[0] != 0;
    // Starts past the flag and the method, then steps over two zero-terminated fields. With the
    // data 0 0 'e' 'n' 0 0 'H' 'i', the first zero is found at 4 and the second at 5 (an empty
    // translated keyword), so the text starts at 6 and is "Hi". A text of no bytes is valid: `at`
    // then equals the size and the slice is empty.
    qsizetype at = 2;
    for (int field = 0; field < 2; ++field) {
        const qsizetype end = data.indexOf('\0', at);
        if (end < 0)
            return Outcome<QString>::failure(DAMAGED_TEXT);
        at = end + 1;
    }
    if (!compressed)
        return QString::fromUtf8(data.sliced(at));
    auto text = inflated(data.sliced(at));
    if (!text)
        return Outcome<QString>::failure(text.message());
    return QString::fromUtf8(text.value());
}

bool isTextChunk(QByteArrayView type) {
    return type == "tEXt" || type == "zTXt" || type == "iTXt";
}

} // namespace

// The device must stand at a chunk header, past the file's signature. Each round handles one chunk
// and leaves the device at the next header; the loop ends only by returning, at the first
// "parameters" chunk, at IEND or at a failure.
Outcome<QString> readPng(QIODevice& device) {
    for (;;) {
        const auto header = readExact(device, 8);
        if (!header)
            return Outcome<QString>::failure(CUT_SHORT);
        // A header is a big-endian data length in four bytes, then the four letters of the type.
        const quint32 length = qFromBigEndian<quint32>(header->constData());
        const QByteArrayView type = QByteArrayView(*header).sliced(4);
        // PNG limits a chunk to 2^31-1 bytes, so a larger number cannot be a real length.
        if (length > 0x7fffffffu)
            return Outcome<QString>::failure(QStringLiteral("The picture file is damaged"));
        if (type == "IEND")
            return Outcome<QString>::failure(PictureSettingsReader::NO_SETTINGS);
        // Widened first, since the largest allowed length plus 4 does not fit in an int.
        qint64 left = qint64(length) + 4; // the data and its CRC
        if (isTextChunk(type)) {
            // Reads just enough to hold the longest keyword and its zero. A 500-byte tEXt chunk
            // with another keyword costs 80 bytes here, and the remaining 424 of its 504 are
            // skipped below.
            const auto start = readExact(device, qMin<qint64>(length, MAX_KEYWORD_BYTES));
            if (!start)
                return Outcome<QString>::failure(CUT_SHORT);
            left -= start->size();
            const qsizetype zero = start->indexOf('\0');
            if (zero >= 0 && QByteArrayView(*start).first(zero) == KEYWORD) {
                // Tested before the read, so a huge declared length is refused without allocating
                // memory for it.
                if (length > MAX_TEXT_BYTES + MAX_KEYWORD_BYTES)
                    return Outcome<QString>::failure(TOO_LONG);
                // When the chunk is no longer than the first read, this asks for 0 bytes and gets
                // an empty array.
                const auto rest = readExact(device, qint64(length) - start->size());
                if (!rest)
                    return Outcome<QString>::failure(CUT_SHORT);
                const QByteArray data = *start + *rest;
                auto text = chunkText(type, QByteArrayView(data).sliced(zero + 1));
                // The test on the length allows for the longest keyword, but "parameters" and its
                // zero take only 11 bytes, so up to 69 bytes too many can come this far. This test
                // holds the text itself to the limit.
                if (text && text->size() > MAX_TEXT_BYTES)
                    return Outcome<QString>::failure(TOO_LONG);
                return text;
            }
        }
        if (!skip(device, left))
            return Outcome<QString>::failure(CUT_SHORT);
    }
}

// All or nothing: a short read gives no value, though the device has already moved past the bytes
// it did deliver.
std::optional<QByteArray> readExact(QIODevice& device, qint64 count) {
    QByteArray bytes = device.read(count);
    if (bytes.size() != count)
        return std::nullopt;
    return bytes;
}

bool skip(QIODevice& device, qint64 count) {
    const qint64 target = device.pos() + count;
    // The size is checked first because seeking beyond the end of a file can succeed. Landing
    // exactly on the end is accepted, and the next header read then fails.
    if (target > device.size())
        return false;
    return device.seek(target);
}

} // namespace Tavelo::PictureSettingsFormats
