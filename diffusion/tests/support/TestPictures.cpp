/*
 * Generates small test pictures and converts them to the forms a request carries: PNG or JPEG
 * bytes, wrapped in base64. Pixels are three bytes each, computed from position or constants, so
 * equal arguments give equal pictures. Decoding goes the other way, for PNG only.
 */
#include "TestPictures.h"

#include "mureva/common/Base64.h"

#include <algorithm>
#include <cstdlib>
#include <jpeglib.h>
#include <stdexcept>

namespace mureva::diffusion::testing {

Picture rampPicture(int width, int height) {
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* px = p.pixel(x, y);
            // The last column reaches 255: at width 5, x = 2 gives 2 * 255 / 4 = 127. The max
            // avoids dividing by zero at width 1.
            px[0] = std::uint8_t(x * 255 / std::max(1, width - 1));
            px[1] = std::uint8_t(y * 255 / std::max(1, height - 1));
            px[2] = 96;
        }
    return p;
}

Picture flatPicture(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Picture p(width, height);
    for (std::size_t i = 0; i < p.rgb.size(); i += 3) {
        p.rgb[i] = r;
        p.rgb[i + 1] = g;
        p.rgb[i + 2] = b;
    }
    return p;
}

Picture figurePicture(int width, int height) {
    Picture p = flatPicture(width, height, 20, 30, 40);
    // A 12x8 picture gets its figure in columns 4 to 7 and rows 2 to 5.
    for (int y = height / 4; y < height * 3 / 4; ++y)
        for (int x = width / 3; x < width * 2 / 3; ++x)
            std::fill_n(p.pixel(x, y), 3, 230);
    return p;
}

std::string encodeJpeg(const Picture& picture, int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer and may replace it as it grows, so pointer and size are final
    // only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(picture.width);
    info.image_height = JDIMENSION(picture.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Defaults depend on the input colour space and reset the quality, hence this order.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(picture.pixel(0, int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::string bytes(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&info);
    // jpeg_destroy_compress leaves the output buffer to the caller.
    free(buffer);
    return bytes;
}

std::string base64Png(const Picture& picture) {
    return common::base64Encode(encodePng(picture, {}));
}

std::string base64Jpeg(const Picture& picture) {
    return common::base64Encode(encodeJpeg(picture));
}

DecodedPng decodeReplyImage(const std::string& base64) {
    auto bytes = common::base64Decode(base64);
    if (!bytes || !looksLikePng(*bytes))
        throw std::runtime_error("reply image is not base64 of a PNG file");
    auto decoded = decodePng(*bytes);
    if (!decoded)
        throw std::runtime_error("reply image does not decode");
    return std::move(*decoded);
}

} // namespace mureva::diffusion::testing
