/*
 * Decodes JPEG bytes into an RGB picture with libjpeg. decodeJpeg tests the three leading bytes,
 * then hands decode a job holding the library's state, the jump target and the picture. A libjpeg
 * error jumps back into decode, which frees the decompressor and returns false, and the caller
 * gets nothing.
 */
#include "JpegDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>
#include <memory>

namespace mureva::diffusion {
namespace {

constexpr JDIMENSION maxSide = 8192;
constexpr std::size_t maxPixels = 40'000'000;

// libjpeg reports errors through error_exit; ours jumps back to the caller
// instead of ending the process. What must survive the jump lives here.
struct DecodeJob {
    jpeg_error_mgr errors;
    std::jmp_buf jump;
    jpeg_decompress_struct info;
    bool truncated = false;
    Picture picture;
};

// The job travels in client_data, which decode sets before it creates the decompressor.
[[noreturn]] void jumpBack(j_common_ptr info) {
    std::longjmp(reinterpret_cast<DecodeJob*>(info->client_data)->jump, 1);
}

// Warnings stay quiet, except that a file cut short is refused rather than
// returned with its missing rows painted grey.
void noteTruncation(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<DecodeJob*>(info->client_data)->truncated = true;
}

bool decode(DecodeJob* job, std::string_view bytes) {
    job->info.err = jpeg_std_error(&job->errors);
    job->errors.error_exit = jumpBack;
    job->errors.emit_message = noteTruncation;
    job->info.client_data = job;
    jpeg_create_decompress(&job->info);
    if (setjmp(job->jump)) {
        jpeg_destroy_decompress(&job->info);
        return false;
    }
    jpeg_mem_src(&job->info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&job->info, TRUE);
    // Checked from the header alone, before memory for the pixels is taken. Both limits matter:
    // 8192 x 8192 passes the side test but has 67,108,864 pixels and is refused, while 8000 x 5000
    // is exactly 40,000,000 and passes.
    if (job->info.image_width > maxSide || job->info.image_height > maxSide ||
        std::size_t(job->info.image_width) * job->info.image_height > maxPixels) {
        jpeg_destroy_decompress(&job->info);
        return false;
    }
    // Must follow the header, which sets a default, and precede the start of decompression.
    job->info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&job->info);
    job->picture = Picture(int(job->info.output_width), int(job->info.output_height));
    while (job->info.output_scanline < job->info.output_height) {
        JSAMPROW row = job->picture.pixel(0, int(job->info.output_scanline));
        jpeg_read_scanlines(&job->info, &row, 1);
    }
    jpeg_finish_decompress(&job->info);
    jpeg_destroy_decompress(&job->info);
    return !job->truncated;
}

} // namespace

bool looksLikeJpeg(std::string_view bytes) {
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8 &&
           static_cast<unsigned char>(bytes[2]) == 0xFF;
}

std::optional<Picture> decodeJpeg(std::string_view bytes) {
    if (!looksLikeJpeg(bytes))
        return std::nullopt;
    // On the heap, so that the picture and the flag keep their values across the jump and are
    // released with the job.
    auto job = std::make_unique<DecodeJob>();
    if (!decode(job.get(), bytes))
        return std::nullopt;
    return std::move(job->picture);
}

} // namespace mureva::diffusion
