#include "mureva/common/JsonReader.h"

#include <unordered_set>
#include <vector>

namespace mureva::common {
namespace {

using ordered_json = nlohmann::ordered_json;
using DomBuilder = nlohmann::detail::json_sax_dom_parser<ordered_json>;

// Checks each event, then lets nlohmann's own builder make the value.
class CheckingReader {
public:
    explicit CheckingReader(JsonRead& result)
        : result_(result)
        , builder_(result.value, false) {}

    bool null() { return builder_.null(); }
    bool boolean(bool value) { return builder_.boolean(value); }
    bool number_integer(ordered_json::number_integer_t value) {
        return builder_.number_integer(value);
    }
    bool number_unsigned(ordered_json::number_unsigned_t value) {
        return builder_.number_unsigned(value);
    }
    bool number_float(ordered_json::number_float_t value, const std::string& text) {
        // The lexer hands an integer that fits neither 64-bit type over as a
        // double; the literal tells them apart.
        if (text.find_first_of(".eE") == std::string::npos)
            return refuse(JsonRefusal::IntegerRange,
                          "has an integer outside the 64-bit range: " + text.substr(0, 40));
        return builder_.number_float(value, text);
    }
    bool string(std::string& value) { return builder_.string(value); }
    bool binary(ordered_json::binary_t& value) { return builder_.binary(value); }
    bool start_object(std::size_t size) {
        if (!enter())
            return false;
        keys_.emplace_back();
        return builder_.start_object(size);
    }
    bool key(std::string& name) {
        if (!keys_.back().insert(name).second)
            return refuse(JsonRefusal::DuplicateKey,
                          "repeats the key \"" + name.substr(0, 64) + "\" in one object");
        return builder_.key(name);
    }
    bool end_object() {
        keys_.pop_back();
        --depth_;
        return builder_.end_object();
    }
    bool start_array(std::size_t size) { return enter() && builder_.start_array(size); }
    bool end_array() {
        --depth_;
        return builder_.end_array();
    }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& error) {
        result_.byte = position;
        refuse(JsonRefusal::Syntax, "is not valid JSON");
        return builder_.parse_error(position, token, error);
    }

private:
    bool enter() {
        if (++depth_ > MAX_JSON_NESTING)
            return refuse(JsonRefusal::TooDeep,
                          "nests deeper than " + std::to_string(MAX_JSON_NESTING) + " levels");
        return true;
    }
    bool refuse(JsonRefusal why, std::string message) {
        result_.refusal = why;
        result_.message = std::move(message);
        return false;
    }

    JsonRead& result_;
    DomBuilder builder_;
    int depth_ = 0;
    std::vector<std::unordered_set<std::string>> keys_;
};

} // namespace

JsonRead readJson(std::string_view text) {
    JsonRead result;
    CheckingReader reader(result);
    bool complete = ordered_json::sax_parse(text.begin(), text.end(), &reader);
    if (!complete && result.accepted())
        result.refusal = JsonRefusal::Syntax;
    if (!result.accepted())
        result.value = nullptr;
    return result;
}

} // namespace mureva::common
