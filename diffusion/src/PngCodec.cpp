/*
 * Converts between pixels with text chunks and PNG bytes in memory, through libpng. encodePng
 * fills a WriteJob for writePng, decodePng hands a ReadJob to readPng, and libpng calls back into
 * the job to append or fetch bytes. An error inside libpng jumps back to the setjmp in writePng or
 * readPng, which destroys the libpng structs and returns false; the public function turns that
 * into an exception when encoding and an empty result when decoding.
 */
#include "PngCodec.h"

#include <csetjmp>
#include <cstring>
#include <png.h>
#include <stdexcept>

namespace mureva::diffusion {
namespace {

// Decoding refuses pictures beyond these before it allocates their pixels.
constexpr png_uint_32 maxSide = 8192;
// The side limit alone would let 8192 x 8192 = 67,108,864 pixels through, about 201 MB of RGB, so
// the area has a limit of its own.
constexpr std::size_t maxPixels = 40'000'000;

// Gives nothing as soon as a character lies above U+00FF or the bytes are malformed. Only the lead
// bytes C2 and C3 encode U+0080 to U+00FF; one of them at the very end of the text also fails.
std::optional<std::string> utf8ToLatin1(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += char(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[++i]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            // The two low bits of the lead byte become the top bits: C3 A9 gives 0xC0 | 0x29 =
            // 0xE9.
            out += char(((c & 0x03) << 6) | (next & 0x3F));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// Cannot meet bad input, since each Latin-1 byte is its own code point: E9 becomes C3 A9.
std::string latin1ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// libpng reports errors by longjmp; everything that must survive one lives
// in these structs, owned by the caller of the function that calls setjmp.
struct WriteJob {
    // Borrowed, so the picture must outlive the job.
    const Picture* picture;
    std::vector<std::string> keys, texts;
    // Runs parallel to keys and texts; true sends that text as iTXt.
    std::vector<bool> international;
    std::vector<png_text> chunks;
    std::string out;
};

// Bad input is an expected case here, answered by a value; nothing is printed.
[[noreturn]] void failQuietly(png_structp png, png_const_charp) {
    // libpng requires that an error handler does not return; the jump lands at the setjmp of the
    // running writePng or readPng.
    png_longjmp(png, 1);
}
void ignoreWarning(png_structp, png_const_charp) {}

void appendToString(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

void flushNothing(png_structp) {}

bool writePng(WriteJob* job) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failQuietly, ignoreWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 at first and 1 after a failure, when control arrives here a second time.
    // Below this line no local may own memory across a libpng call, because the jump would skip
    // its destructor.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &job->out, appendToString, flushNothing);
    // The fastest level with one simple filter: encoding costs about what
    // painting does, and the smooth pictures still compress well.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    const Picture& picture = *job->picture;
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_text>& chunks = job->chunks;
    chunks.resize(job->keys.size());
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        // Zeroing leaves the language fields null, which libpng takes as empty for iTXt.
        std::memset(&chunks[i], 0, sizeof(png_text));
        chunks[i].compression =
            job->international[i] ? PNG_ITXT_COMPRESSION_NONE : PNG_TEXT_COMPRESSION_NONE;
        chunks[i].key = job->keys[i].data();
        chunks[i].text = job->texts[i].data();
        chunks[i].text_length = job->international[i] ? 0 : job->texts[i].size();
        chunks[i].itxt_length = job->international[i] ? job->texts[i].size() : 0;
    }
    if (!chunks.empty())
        png_set_text(png, info, chunks.data(), int(chunks.size()));
    // Writes the header and the text chunks, ahead of the pixel rows.
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, const_cast<png_bytep>(picture.pixel(0, y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct ReadJob {
    std::string_view bytes;
    std::size_t offset = 0;
    // Pointers into result.picture, one per row, good only while its buffer is not reallocated.
    std::vector<png_bytep> rows;
    DecodedPng result;
};

void readFromView(png_structp png, png_bytep data, png_size_t length) {
    auto* job = static_cast<ReadJob*>(png_get_io_ptr(png));
    // offset never passes the size, so this subtraction cannot wrap, whereas offset + length
    // could.
    if (job->bytes.size() - job->offset < length)
        png_error(png, "truncated");
    std::memcpy(data, job->bytes.data() + job->offset, length);
    job->offset += length;
}

void collectTexts(png_structp png, png_infop info, TextChunks& texts) {
    png_textp chunks = nullptr;
    const int count = png_get_text(png, info, &chunks, nullptr);
    for (int i = 0; i < count; ++i) {
        // libpng's compression codes for tEXt and zTXt lie below those for iTXt, so one comparison
        // splits Latin-1 from UTF-8 text.
        const bool utf8 = chunks[i].compression >= PNG_ITXT_COMPRESSION_NONE;
        const std::size_t length = utf8 ? chunks[i].itxt_length : chunks[i].text_length;
        std::string_view text(chunks[i].text ? chunks[i].text : "", chunks[i].text ? length : 0);
        texts.emplace_back(latin1ToUtf8(chunks[i].key),
                           utf8 ? std::string(text) : latin1ToUtf8(text));
    }
}

bool readPng(ReadJob* job) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failQuietly, ignoreWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, job, readFromView);
    // Must come before png_read_info, which then fails on a header with a longer side.
    png_set_user_limits(png, maxSide, maxSide);
    png_set_chunk_malloc_max(png, 64u << 20);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (std::size_t(width) * height > maxPixels)
        png_error(png, "too many pixels");
    // Whatever the file's colour type, these settings leave 8-bit RGB. They have to be made before
    // png_read_update_info, which works out the new row size from them.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Row pointers are spaced width * 3 bytes apart, so a longer row would run into the next one,
    // and past the buffer on the last.
    if (png_get_rowbytes(png, info) != std::size_t(width) * 3)
        png_error(png, "unexpected row layout");
    Picture& picture = job->result.picture;
    picture = Picture(int(width), int(height));
    job->rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        job->rows[y] = picture.pixel(0, int(y));
    png_read_image(png, job->rows.data());
    // Text chunks may follow the pixels, so the texts are collected only after the rest of the
    // file has been read.
    png_read_end(png, info);
    collectTexts(png, info, job->result.texts);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

bool looksLikePng(std::string_view bytes) {
    // The size comes first because png_sig_cmp is told to look at eight bytes.
    return bytes.size() >= 8 &&
           png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) == 0;
}

std::string encodePng(const Picture& picture, const TextChunks& texts) {
    WriteJob job;
    job.picture = &picture;
    for (const auto& [key, text] : texts) {
        // One character beyond Latin-1 is enough to keep the whole text in UTF-8 and send it as
        // iTXt.
        auto latin1 = utf8ToLatin1(text);
        job.keys.push_back(*utf8ToLatin1(key));
        job.international.push_back(!latin1);
        job.texts.push_back(latin1 ? *latin1 : text);
    }
    if (!writePng(&job))
        throw std::runtime_error("PNG encoding failed");
    return std::move(job.out);
}

std::optional<DecodedPng> decodePng(std::string_view bytes) {
    if (!looksLikePng(bytes))
        return std::nullopt;
    ReadJob job;
    job.bytes = bytes;
    if (!readPng(&job))
        return std::nullopt;
    return std::move(job.result);
}

} // namespace mureva::diffusion
