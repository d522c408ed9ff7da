#pragma once

// The "infotext": the settings text the web UI stores in a picture's
// "parameters" chunk and png-info reads back.
//
//   a cat
//   Negative prompt: blurry
//   Steps: 20, Sampler: Euler a, CFG scale: 7, Seed: 42, Size: 512x512, ...
//
// The parameter line is ", "-joined "Key: value" pairs; a value holding ",",
// ":" or a line break is written as a JSON string.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mureva::diffusion {

using InfotextParameters = std::vector<std::pair<std::string, std::string>>; // key, value

// Floats as the web UI prints them: shortest round-trip form, with ".0"
// when whole ("7.0", "0.75").
std::string formatFloat(double value);

std::string quoteInfotextValue(std::string_view value);
std::string writeInfotext(std::string_view prompt, std::string_view negativePrompt,
                          const InfotextParameters& parameters);

// The infotext cut into its parts: the parameter line's pairs in their order
// (a "WxH" value becomes "Key-1" and "Key-2"), then "Prompt" and "Negative
// prompt", then the defaults a reader assumes for keys that are absent.
InfotextParameters parseInfotext(std::string_view text);

} // namespace mureva::diffusion
