#include "mureva/common/JsonReader.h"

#include <unordered_set>
#include <vector>

namespace mureva::common {
namespace {

using ordered_json = nlohmann::ordered_json;

// Builds the value from nlohmann's reading events, checking each. The
// builder nlohmann offers inserts each member by searching the object for
// its key first, which makes an object of n members cost n² comparisons (a
// megabyte of short keys kept a core busy for seconds); here the keys seen
// are hashed, which also finds the repeated ones, and members are appended.
class CheckingReader {
public:
    explicit CheckingReader(JsonRead& result)
        : result_(result) {}

    bool null() { return place(nullptr); }
    bool boolean(bool value) { return place(value); }
    bool number_integer(ordered_json::number_integer_t value) { return place(value); }
    bool number_unsigned(ordered_json::number_unsigned_t value) { return place(value); }
    bool number_float(ordered_json::number_float_t value, const std::string& text) {
        // The lexer hands an integer that fits neither 64-bit type over as a
        // double; the literal tells them apart.
        if (text.find_first_of(".eE") == std::string::npos)
            return refuse(JsonRefusal::IntegerRange,
                          "has an integer outside the 64-bit range: " + text.substr(0, 40));
        return place(value);
    }
    bool string(std::string& value) { return place(std::move(value)); }
    bool binary(ordered_json::binary_t& value) {
        return place(ordered_json::binary(std::move(value)));
    }
    bool start_object(std::size_t) { return open(ordered_json::object()); }
    bool key(std::string& name) {
        if (!open_.back().keys.insert(name).second)
            return refuse(JsonRefusal::DuplicateKey,
                          "repeats the key \"" + name.substr(0, 64) + "\" in one object");
        key_ = std::move(name);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(ordered_json::array()); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
        result_.byte = position;
        return refuse(JsonRefusal::Syntax, "is not valid JSON");
    }

private:
    struct Open {
        ordered_json* container;
        std::unordered_set<std::string> keys; // of an object
    };

    // Only the innermost open container grows, so the pointers to the open
    // ones stay valid.
    ordered_json* place(ordered_json value) {
        if (open_.empty()) {
            result_.value = std::move(value);
            return &result_.value;
        }
        ordered_json& parent = *open_.back().container;
        if (parent.is_array()) {
            auto& elements = parent.get_ref<ordered_json::array_t&>();
            elements.push_back(std::move(value));
            return &elements.back();
        }
        // The key is new to this object, so append instead of searching.
        auto& members = parent.get_ref<ordered_json::object_t&>();
        auto& list = static_cast<ordered_json::object_t::Container&>(members);
        list.emplace_back(std::move(key_), std::move(value));
        return &list.back().second;
    }
    bool open(ordered_json container) {
        if (open_.size() >= std::size_t(MAX_JSON_NESTING))
            return refuse(JsonRefusal::TooDeep,
                          "nests deeper than " + std::to_string(MAX_JSON_NESTING) + " levels");
        open_.push_back({place(std::move(container)), {}});
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }
    bool refuse(JsonRefusal why, std::string message) {
        result_.refusal = why;
        result_.message = std::move(message);
        return false;
    }

    JsonRead& result_;
    std::vector<Open> open_;
    std::string key_;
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
