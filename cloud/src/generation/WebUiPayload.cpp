#include "WebUiPayload.h"

#include "mureva/common/Json.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace tavelo::generation {

using nlohmann::ordered_json;

namespace {

long long positiveOr1(const ordered_json& job, const char* key) {
    auto found = job.find(key);
    if (found == job.end() || !found->is_number_integer())
        return 1;
    if (found->is_number_unsigned())
        return std::max(1LL,
                        static_cast<long long>(std::min<std::uint64_t>(
                            found->get<std::uint64_t>(), std::numeric_limits<long long>::max())));
    return std::max<long long>(found->get<long long>(), 1);
}

// The extension's names for the resize modes, by the integer the app sends;
// current versions of the extension reject the integers.
ordered_json resizeModeName(const ordered_json& mode) {
    static const std::array<const char*, 3> names = {"Just Resize", "Crop and Resize",
                                                     "Resize and Fill"};
    if (!mode.is_number_integer())
        return mode;
    long long index = mode.get<long long>();
    return index >= 0 && index < static_cast<long long>(names.size()) ? names[index]
                                                                      : "Crop and Resize";
}

void adaptControlNetUnits(ordered_json& job) {
    auto scripts = job.find("alwayson_scripts");
    if (scripts == job.end() || !scripts->is_object())
        return;
    auto controlnet = scripts->find("controlnet");
    if (controlnet == scripts->end() || !controlnet->is_object())
        return;
    auto args = controlnet->find("args");
    if (args == controlnet->end() || !args->is_array())
        return;
    for (auto& unit : *args) {
        if (!unit.is_object())
            continue;
        // A unit without "enabled" is skipped silently by current versions.
        if (!unit.contains("enabled"))
            unit["enabled"] = true;
        if (auto mode = unit.find("resize_mode"); mode != unit.end())
            *mode = resizeModeName(*mode);
    }
}

} // namespace

std::optional<std::string> sdapiJobPath(const std::string& apiName) {
    if (apiName == "txt2img" || apiName == "img2img")
        return "/sdapi/v1/" + apiName;
    return std::nullopt;
}

mureva::common::Outcome<ordered_json> toWebUiPayload(ordered_json job) {
    job.erase("api_name");
    job.erase("runpod_endpoint");
    job.erase("job_id");
    // The app shows element 0 of a batch as the grid; the server only makes
    // the grid when asked to save pictures.
    long long pictures = 0;
    if (__builtin_mul_overflow(positiveOr1(job, "batch_size"), positiveOr1(job, "n_iter"),
                               &pictures))
        return mureva::common::ErrorReply{400, "invalid-argument",
                                          "\"batch_size\" times \"n_iter\" is out of range"};
    if (pictures > 1)
        job["save_images"] = true;
    adaptControlNetUnits(job);
    return job;
}

} // namespace tavelo::generation
