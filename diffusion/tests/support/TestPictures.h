#pragma once

// Real picture files for the tests: PNG through the server's own encoder,
// JPEG through libjpeg, as a phone would send them.

#include "PngCodec.h"

#include <string>

namespace mureva::diffusion::testing {

// A smooth two-way colour ramp, so resizing and blending show.
Picture rampPicture(int width, int height);
// A light figure on a dark ground: it has outlines to detect.
Picture figurePicture(int width, int height);
Picture flatPicture(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b);
std::string encodeJpeg(const Picture& picture, int quality = 90);
std::string base64Png(const Picture& picture);
std::string base64Jpeg(const Picture& picture);
// A reply image back to its picture and text chunks; fails the test when it
// does not decode.
DecodedPng decodeReplyImage(const std::string& base64);

} // namespace mureva::diffusion::testing
