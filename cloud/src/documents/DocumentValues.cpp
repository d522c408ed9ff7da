#include "DocumentValues.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace tavelo::documents {
namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void invalid(const std::string& message) {
    throw DocumentError("invalid-argument", message);
}

bool isIdentifier(const std::string& name) {
    auto isAlpha = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    auto isAlnum = [&](char c) { return isAlpha(c) || (c >= '0' && c <= '9'); };
    return !name.empty() && name.size() <= 64 && isAlpha(name.front()) &&
           std::all_of(name.begin(), name.end(), isAlnum);
}

void checkValue(const Json& value) {
    switch (value.type()) {
    case Json::value_t::object:
        for (const auto& [key, member] : value.items()) {
            if (key.find('\0') != std::string::npos)
                invalid("a field name contains U+0000");
            checkValue(member);
        }
        break;
    case Json::value_t::array:
        for (const auto& element : value)
            checkValue(element);
        break;
    case Json::value_t::number_unsigned:
        if (value.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            invalid("an integer is beyond the 64-bit signed range");
        break;
    case Json::value_t::number_float:
        if (!std::isfinite(value.get<double>()))
            invalid("a number is not finite");
        break;
    case Json::value_t::string:
        if (value.get_ref<const std::string&>().find('\0') != std::string::npos)
            invalid("a string contains U+0000");
        break;
    default:
        break;
    }
}

// The parser reads every non-negative integer as unsigned; callers see
// 64-bit signed integers only, as they stored them.
void signIntegers(Json& value) {
    if (value.is_number_unsigned()) {
        value = static_cast<std::int64_t>(value.get<std::uint64_t>());
    } else if (value.is_structured()) {
        for (auto& member : value)
            signIntegers(member);
    }
}

} // namespace

void checkCollectionName(const std::string& name) {
    if (!isIdentifier(name))
        invalid("collection name must match [A-Za-z_][A-Za-z0-9_]{0,63}");
}

bool isFieldName(const std::string& name) {
    return isIdentifier(name);
}

void checkFieldName(const std::string& name) {
    if (!isIdentifier(name))
        invalid("field name must match [A-Za-z_][A-Za-z0-9_]{0,63}: " + name.substr(0, 64));
}

void checkDocumentId(const std::string& id) {
    auto printable = [](char c) { return c >= 0x20 && c < 0x7f && c != '/'; };
    if (id.empty() || id.size() > 128 || !std::all_of(id.begin(), id.end(), printable))
        invalid("document id must be 1 to 128 printable ASCII characters without '/'");
}

void checkFields(const Json& fields) {
    if (!fields.is_object())
        invalid("document fields must be a JSON object");
    checkValue(fields);
}

void checkQuery(const Query& q) {
    checkCollectionName(q.collection);
    for (const auto& filter : q.where) {
        checkFieldName(filter.field);
        if (filter.value.is_structured() || filter.value.is_binary() || filter.value.is_discarded())
            invalid("filter value of " + filter.field + " must be a string, number, bool or null");
        checkValue(filter.value);
    }
    if (q.orderBy)
        checkFieldName(q.orderBy->field);
    if (q.startAfterDocument) {
        checkDocumentId(q.startAfterDocument->id);
        checkFields(q.startAfterDocument->fields);
    } else if (q.startAfterId) {
        checkDocumentId(*q.startAfterId);
    }
}

std::string encodeFields(const Json& fields) {
    try {
        return fields.dump();
    } catch (const nlohmann::json::type_error&) {
        invalid("a string is not valid UTF-8");
    }
}

Json decodeFields(const std::string& text) {
    try {
        Json fields = Json::parse(text);
        signIntegers(fields);
        return fields;
    } catch (const nlohmann::json::exception& e) {
        throw DocumentError("internal", std::string("stored document is unreadable: ") + e.what());
    }
}

Json mergeTopLevel(Json stored, const Json& patch) {
    for (const auto& [key, value] : patch.items())
        stored[key] = value;
    return stored;
}

std::string newDocumentId() {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(alphabet) - 2);
    std::string id(20, ' ');
    for (auto& c : id)
        c = alphabet[pick(generator)];
    return id;
}

} // namespace tavelo::documents
