/*
 * Builds JSON responses and reads request bodies field by field. The errorResponse overloads end
 * in jsonResponse, while the readers return an Outcome holding either the value or a 400
 * ErrorReply. The field readers work on an object such as parseJsonObject yields.
 */
#include "mureva/common/Json.h"

#include "mureva/common/JsonReader.h"

namespace mureva::common {

using nlohmann::ordered_json;

Response jsonResponse(const ordered_json& body, int status) {
    // The replace handler turns invalid UTF-8 into U+FFFD; the default one would throw here, even
    // while an error is being reported.
    return Response::text(status, body.dump(-1, ' ', false, ordered_json::error_handler_t::replace),
                          "application/json");
}

Response errorResponse(const ErrorReply& error) {
    ordered_json inner = {{"code", error.code}, {"message", error.message}};
    // Details land beside code and message, not in an object of their own, so a detail named
    // "code" would overwrite the first one.
    if (error.details.is_object())
        for (const auto& [key, value] : error.details.items())
            inner[key] = value;
    return jsonResponse({{"error", inner}}, error.status);
}

Response errorResponse(int status, std::string_view code, std::string_view message) {
    return errorResponse(ErrorReply{status, std::string(code), std::string(message)});
}

namespace {

ErrorReply invalidArgument(std::string message) {
    return {400, "invalid-argument", std::move(message)};
}

ErrorReply missing(const std::string& key) {
    return invalidArgument("\"" + key + "\" is required");
}

// A key set to null counts as absent: fine for an optional field, refused for a required one. The
// pointer aims into object.
const ordered_json* member(const ordered_json& object, const std::string& key) {
    auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

} // namespace

Outcome<ordered_json> parseJsonObject(const Request& request) {
    // read.message is the tail of a sentence, such as "is not valid JSON", hence the prefix below.
    JsonRead read = readJson(request.body);
    if (!read.accepted())
        return ErrorReply{400, "invalid-json", "the body " + read.message,
                          read.refusal == JsonRefusal::TooDeep
                              ? ordered_json{{"maxNesting", MAX_JSON_NESTING}}
                              : ordered_json::object()};
    if (!read.value.is_object())
        return invalidArgument("the body must be a JSON object");
    return std::move(read.value);
}

Outcome<std::string> requireString(const ordered_json& object, const std::string& key) {
    Outcome<std::optional<std::string>> value = optionalString(object, key);
    // The outer layer fails on a wrong type, the inner one is empty on absence. An empty string
    // passes as present.
    if (!value)
        return value.refusal();
    if (!*value)
        return missing(key);
    return std::move(**value);
}

Outcome<std::optional<std::string>> optionalString(const ordered_json& object,
                                                   const std::string& key) {
    const ordered_json* value = member(object, key);
    if (!value)
        return std::optional<std::string>();
    if (!value->is_string())
        return invalidArgument("\"" + key + "\" must be a string");
    return std::optional<std::string>(value->get<std::string>());
}

// The result refers into object instead of copying, so object must outlive it.
Outcome<std::reference_wrapper<const ordered_json>> requireObject(const ordered_json& object,
                                                                  const std::string& key) {
    const ordered_json* value = member(object, key);
    if (!value)
        return missing(key);
    if (!value->is_object())
        return invalidArgument("\"" + key + "\" must be an object");
    return std::cref(*value);
}

} // namespace mureva::common
