/*
 * Decides which names, ids, documents and queries can be stored or run, and turns documents into
 * their stored text and back. The Problem functions return the first reason for a refusal and
 * build on one another: queryProblem uses the name, id and fields checks, and fieldsProblem walks
 * the whole JSON tree through valueProblem. The check functions run the same tests but throw the
 * reason through refuseIf.
 */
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

// Field names that pass go unescaped into SQL text in PostgresDialect.cpp, so admitting a quote
// here would break those statements. Spelled-out ranges keep the test independent of the locale,
// and bytes of non-ASCII letters fail it.
bool isIdentifier(const std::string& name) {
    auto isAlpha = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    auto isAlnum = [&](char c) { return isAlpha(c) || (c >= '0' && c <= '9'); };
    return !name.empty() && name.size() <= 64 && isAlpha(name.front()) &&
           std::all_of(name.begin(), name.end(), isAlnum);
}

Problem valueProblem(const Json& value) {
    switch (value.type()) {
    case Json::value_t::object:
        for (const auto& [key, member] : value.items()) {
            // PostgreSQL can hold U+0000 in neither text nor jsonb. Keys need not be identifiers
            // here; only a field that a query filters or orders by must be one.
            if (key.find('\0') != std::string::npos)
                return "a field name contains U+0000";
            if (Problem problem = valueProblem(member))
                return problem;
        }
        break;
    case Json::value_t::array:
        for (const auto& element : value)
            if (Problem problem = valueProblem(element))
                return problem;
        break;
    case Json::value_t::number_unsigned:
        // 9223372036854775807 passes and 9223372036854775808 is refused, because the cast in
        // signIntegers would turn the latter negative.
        if (value.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return "an integer is beyond the 64-bit signed range";
        break;
    case Json::value_t::number_float:
        // dump writes NaN and the infinities as null, so they would be read back as a different
        // value.
        if (!std::isfinite(value.get<double>()))
            return "a number is not finite";
        break;
    case Json::value_t::string:
        if (value.get_ref<const std::string&>().find('\0') != std::string::npos)
            return "a string contains U+0000";
        break;
    default:
        break;
    }
    return std::nullopt;
}

void refuseIf(const Problem& problem) {
    if (problem)
        invalid(*problem);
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

Problem collectionNameProblem(const std::string& name) {
    if (!isIdentifier(name))
        return "collection name must match [A-Za-z_][A-Za-z0-9_]{0,63}";
    return std::nullopt;
}

bool isFieldName(const std::string& name) {
    return isIdentifier(name);
}

Problem fieldNameProblem(const std::string& name) {
    if (!isIdentifier(name))
        return "field name must match [A-Za-z_][A-Za-z0-9_]{0,63}: " + name.substr(0, 64);
    return std::nullopt;
}

Problem documentIdProblem(const std::string& id) {
    // Bytes from 0x80 up are refused either way: a signed char makes them negative, an unsigned
    // one puts them past 0x7f. A space is allowed.
    auto printable = [](char c) { return c >= 0x20 && c < 0x7f && c != '/'; };
    if (id.empty() || id.size() > 128 || !std::all_of(id.begin(), id.end(), printable))
        return "document id must be 1 to 128 printable ASCII characters without '/'";
    return std::nullopt;
}

Problem fieldsProblem(const Json& fields) {
    if (!fields.is_object())
        return "document fields must be a JSON object";
    return valueProblem(fields);
}

Problem queryProblem(const Query& q) {
    if (Problem problem = collectionNameProblem(q.collection))
        return problem;
    for (const auto& filter : q.where) {
        if (Problem problem = fieldNameProblem(filter.field))
            return problem;
        // valueProblem accepts arrays and objects, so the limit to single values has to be set
        // here.
        if (filter.value.is_structured() || filter.value.is_binary() || filter.value.is_discarded())
            return "filter value of " + filter.field + " must be a string, number, bool or null";
        if (Problem problem = valueProblem(filter.value))
            return problem;
    }
    if (q.orderBy)
        if (Problem problem = fieldNameProblem(q.orderBy->field))
            return problem;
    // startAfterId is checked only when no cursor document is given.
    if (q.startAfterDocument) {
        if (Problem problem = documentIdProblem(q.startAfterDocument->id))
            return problem;
        return fieldsProblem(q.startAfterDocument->fields);
    }
    if (q.startAfterId)
        return documentIdProblem(*q.startAfterId);
    return std::nullopt;
}

void checkCollectionName(const std::string& name) {
    refuseIf(collectionNameProblem(name));
}

void checkFieldName(const std::string& name) {
    refuseIf(fieldNameProblem(name));
}

void checkDocumentId(const std::string& id) {
    refuseIf(documentIdProblem(id));
}

void checkFields(const Json& fields) {
    refuseIf(fieldsProblem(fields));
}

void checkQuery(const Query& q) {
    refuseIf(queryProblem(q));
}

std::string encodeFields(const Json& fields) {
    try {
        // Malformed UTF-8 surfaces only here, as a type_error from dump; valueProblem does not
        // look for it.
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
    // Nested objects are replaced whole, not merged: {"a":{"x":1},"b":2} patched with
    // {"a":{"y":3}} gives {"a":{"y":3},"b":2}. A null in the patch is stored as null and does not
    // remove the key.
    for (const auto& [key, value] : patch.items())
        stored[key] = value;
    return stored;
}

std::string newDocumentId() {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // One generator per thread, seeded at its first use, needs no lock.
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    // Both bounds are inclusive. The array has 62 characters and a closing NUL, so sizeof is 63
    // and the last index is 61. Whether the id is already taken is not checked here.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(alphabet) - 2);
    std::string id(20, ' ');
    for (auto& c : id)
        c = alphabet[pick(generator)];
    return id;
}

} // namespace tavelo::documents
