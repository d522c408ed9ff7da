/*
 * Turns refusal values into the JSON replies a client sees. refusalResponse picks the shape by the
 * alternative the variant holds, and detailResponse serves plain messages that have no refusal
 * behind them.
 */
#include "ApiErrors.h"

#include "mureva/common/Json.h"

namespace mureva::diffusion {

using nlohmann::ordered_json;

common::Response validationResponse(const ValidationFailure& failure) {
    ordered_json detail = ordered_json::array();
    for (const ValidationIssue& issue : failure.issues) {
        ordered_json location = ordered_json::array();
        // Names stay JSON strings and indexes stay numbers, so a location can read ["body",
        // "images", 0].
        for (const LocationPart& part : issue.location)
            std::visit([&](const auto& value) { location.push_back(value); }, part);
        detail.push_back({{"loc", location}, {"msg", issue.message}, {"type", issue.type}});
    }
    return common::jsonResponse({{"detail", detail}}, 422);
}

common::Response failureResponse(const ApiFailure& failure) {
    // The errors text repeats status and detail in one string: 404 with "no such model" becomes
    // "404: no such model".
    return common::jsonResponse(
        {{"error", failure.kind},
         {"detail", failure.detail},
         {"body", ""},
         {"errors", std::to_string(failure.status) + ": " + failure.detail}},
        failure.status);
}

common::Response refusalResponse(const Refusal& refusal) {
    if (const auto* failure = std::get_if<ValidationFailure>(&refusal))
        return validationResponse(*failure);
    return failureResponse(std::get<ApiFailure>(refusal));
}

common::Response detailResponse(int status, const std::string& detail) {
    return common::jsonResponse({{"detail", detail}}, status);
}

} // namespace mureva::diffusion
