/*
 * Answers a png-info request: the body yields the image text, the image its text chunks, and the
 * chunk keyed "parameters" is also parsed into single settings. A stage that fails returns its
 * refusal at once.
 */
#include "PngInfo.h"

#include "Infotext.h"
#include "PictureFile.h"
#include "RequestModel.h"

#include <nlohmann/json.hpp>

namespace mureva::diffusion {

Outcome<std::string> pngInfoReplyJson(std::string_view body) {
    const Outcome<std::string> image = readPngInfoBody(body);
    if (!image)
        return image.refusal();
    const auto decoded = decodeBase64Picture(*image);
    if (!decoded)
        return ApiFailure(500, "Invalid encoded image");
    std::string info;
    nlohmann::ordered_json items = nlohmann::ordered_json::object();
    for (const auto& [key, text] : decoded->texts) {
        if (key == "parameters")
            info = text;
        else
            items[key] = text;
    }
    nlohmann::ordered_json parameters = nlohmann::ordered_json::object();
    for (const auto& [key, value] : parseInfotext(info))
        parameters[key] = value;
    const nlohmann::ordered_json reply = {
        {"info", info}, {"items", std::move(items)}, {"parameters", std::move(parameters)}};
    // iTXt text arrives here unchecked, and by default dump throws on invalid UTF-8; replace
    // writes U+FFFD for it instead.
    return reply.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace mureva::diffusion
