#include "docapi/IdList.h"

namespace tavelo::cloud {

using mureva::common::ErrorReply;
using mureva::common::Outcome;

Outcome<std::vector<std::string>> idListOf(const nlohmann::ordered_json& body, const char* key,
                                           std::size_t most) {
    const auto ids = body.find(key);
    if (ids == body.end() || !ids->is_array() || ids->empty() || ids->size() > most)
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
