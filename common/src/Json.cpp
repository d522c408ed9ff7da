#include "mureva/common/Json.h"

#include "mureva/common/JsonReader.h"

namespace mureva::common {

using nlohmann::ordered_json;

HttpError::HttpError(int httpStatus, std::string errorCode, const std::string& message,
                     ordered_json extra)
    : std::runtime_error(message)
    , status(httpStatus)
    , code(std::move(errorCode))
    , details(std::move(extra)) {}

HttpError::HttpError(const ErrorReply& refusal)
    : HttpError(refusal.status, refusal.code, refusal.message, refusal.details) {}

Response jsonResponse(const ordered_json& body, int status) {
    return Response::text(status, body.dump(-1, ' ', false, ordered_json::error_handler_t::replace),
                          "application/json");
}

Response errorResponse(const ErrorReply& error) {
    ordered_json inner = {{"code", error.code}, {"message", error.message}};
    if (error.details.is_object())
        for (const auto& [key, value] : error.details.items())
            inner[key] = value;
    return jsonResponse({{"error", inner}}, error.status);
}

Response errorResponse(const HttpError& error) {
    return errorResponse(ErrorReply{error.status, error.code, error.what(), error.details});
}

Response errorResponse(int status, std::string_view code, std::string_view message) {
    return errorResponse(ErrorReply{status, std::string(code), std::string(message)});
}

ordered_json parseJsonObject(const Request& request) {
    JsonRead read = readJson(request.body);
    if (!read.accepted())
        throw HttpError(400, "invalid-json", "the body " + read.message,
                        read.refusal == JsonRefusal::TooDeep
                            ? ordered_json{{"maxNesting", MAX_JSON_NESTING}}
                            : ordered_json::object());
    ordered_json body = std::move(read.value);
    if (!body.is_object())
        throw HttpError(400, "invalid-argument", "the body must be a JSON object");
    return body;
}

static const ordered_json* member(const ordered_json& object, const std::string& key) {
    auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

std::string requireString(const ordered_json& object, const std::string& key) {
    auto value = optionalString(object, key);
    if (!value)
        throw HttpError(400, "invalid-argument", "\"" + key + "\" is required");
    return *value;
}

std::optional<std::string> optionalString(const ordered_json& object, const std::string& key) {
    const ordered_json* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw HttpError(400, "invalid-argument", "\"" + key + "\" must be a string");
    return value->get<std::string>();
}

const ordered_json& requireObject(const ordered_json& object, const std::string& key) {
    const ordered_json* value = member(object, key);
    if (!value)
        throw HttpError(400, "invalid-argument", "\"" + key + "\" is required");
    if (!value->is_object())
        throw HttpError(400, "invalid-argument", "\"" + key + "\" must be an object");
    return *value;
}

} // namespace mureva::common
