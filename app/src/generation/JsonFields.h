#pragma once

#include "platform/Json.h"

#include <QString>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tavelo {

// Typed reading and writing of record fields. A key that is missing or null
// keeps the field's default; a value of the wrong type (or an integer outside
// 32 bits) is a FieldError naming the key, which the record's reader turns
// into a failed read of the whole record.
namespace JsonFields {

struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The object itself, or a FieldError when `value` is no JSON object.
const Json& requireObject(const Json& value, const char* what);

void read(const Json& object, const char* key, int& field);
void read(const Json& object, const char* key, float& field);
void read(const Json& object, const char* key, double& field);
void read(const Json& object, const char* key, bool& field);
void read(const Json& object, const char* key, std::string& field);
void read(const Json& object, const char* key, std::optional<std::string>& field);
void read(const Json& object, const char* key, QString& field);
void read(const Json& object, const char* key, std::optional<QString>& field);
void read(const Json& object, const char* key, std::vector<int>& field);
void read(const Json& object, const char* key, std::optional<std::vector<std::string>>& field);
// Any JSON value, null included.
void read(const Json& object, const char* key, Json& field);

// The text of a string value (FieldError otherwise); for readers that convert
// a text themselves.
std::optional<std::string> readText(const Json& object, const char* key);

// A float as JSON with the float's own shortest digits (0.35f is written 0.35,
// not 0.3499999940395355).
Json fromFloat(float value);
// A text or null.
Json fromText(const std::optional<std::string>& text);
Json fromText(const QString& text); // a null QString is written as null
Json fromText(const std::optional<QString>& text);

// Builds an object member by member in the order given. Json's initializer
// lists and operator[] cost an intermediate array per member or a look-up of
// every key before it; the writers here add members that are new by design.
class ObjectWriter {
public:
    explicit ObjectWriter(std::size_t memberCount = 0);
    explicit ObjectWriter(Json object); // continues an object
    ObjectWriter& add(const char* key, Json value);
    Json take() { return std::move(m_object); }

private:
    Json m_object;
};

// Narrows a JSON number to float; finite values beyond the float range become
// the largest float of that sign instead of undefined behaviour.
float narrowToFloat(double value);

} // namespace JsonFields
} // namespace Tavelo
