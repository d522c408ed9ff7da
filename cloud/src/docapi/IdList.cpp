/*
 * Turns one member of a JSON body into a list of strings, stopping at the first thing wrong; order
 * and duplicates are kept, and whether the ids are well formed is left to the caller.
 */
#include "docapi/IdList.h"

#include "mureva/common/Json.h"

namespace tavelo::cloud {

using namespace mureva::common;

Outcome<std::vector<std::string>> idListOf(const Request& request, const char* key,
                                           std::size_t most) {
    const Outcome<nlohmann::ordered_json> body = parseJsonObject(request);
    if (!body)
        return body.refusal();
    const auto ids = body->find(key);
    // The array test precedes the size tests, as a string also has a size. Duplicates count: 101
    // equal ids exceed a `most` of 100.
    if (ids == body->end() || !ids->is_array() || ids->empty() || ids->size() > most)
        return ErrorReply{400, "invalid-argument",
                          std::string("\"") + key + "\" must be an array of 1 to " +
                              std::to_string(most) + " ids"};
    std::vector<std::string> list;
    for (const auto& id : *ids) {
        if (!id.is_string())
            return ErrorReply{400, "invalid-argument",
                              std::string("every id of \"") + key + "\" must be a string"};
        list.push_back(id.get<std::string>());
    }
    return list;
}

} // namespace tavelo::cloud
