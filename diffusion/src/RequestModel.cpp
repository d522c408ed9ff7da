/*
 * Turns a request body into a JSON object with known keys and types, or into a list of what is
 * wrong with it. parseBodyObject first makes sure the body is a JSON object. readGenerationBody
 * then walks the field tables and passes each row to a BodyReader, which takes the default or
 * converts the value and gathers issues as it goes; one issue turns the whole result into a
 * ValidationFailure. readPngInfoBody needs a single field and checks it directly, without a table.
 */
#include "RequestModel.h"

#include "ApiErrors.h"
#include "mureva/common/JsonReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace mureva::diffusion {
namespace {

using nlohmann::ordered_json;

// Picks the conversion in BodyReader::coerce, and with it the error reported for a misfit.
// TextList converts its items one by one, while List and Dict take their contents unchecked.
enum class Type { Integer, Number, Boolean, Text, TextList, List, Dict };

// One row of a field table. The default is parsed and stored as it stands, without conversion or
// bounds, so a bounded integer such as mask_blur can still default to null.
struct Field {
    const char* name;
    Type type;
    const char* defaultValue; // JSON literal
    // Integers outside these bounds would make pictures no machine can hold
    // or jobs that never end, so they are refused like wrongly typed values.
    std::optional<long long> min = std::nullopt;
    // Both bounds are inclusive and are looked at only for Type::Integer; on a row of another type
    // they would have no effect.
    std::optional<long long> max = std::nullopt;
};

// The order of the rows is the order of the keys in the result, because ordered_json keeps
// insertion order. The table is built on the first call and shared by later ones.
const std::vector<Field>& commonFields() {
    static const std::vector<Field> fields = {
        {"prompt", Type::Text, R"("")"},
        {"negative_prompt", Type::Text, R"("")"},
        {"styles", Type::TextList, "null"},
        // Batch items count up from the seed; the bound keeps that sum exact.
        {"seed", Type::Integer, "-1", -(1LL << 62), 1LL << 62},
        {"subseed", Type::Integer, "-1", -(1LL << 62), 1LL << 62},
        {"subseed_strength", Type::Number, "0.0"},
        {"seed_resize_from_h", Type::Integer, "-1"},
        {"seed_resize_from_w", Type::Integer, "-1"},
        {"sampler_name", Type::Text, "null"},
        {"scheduler", Type::Text, "null"},
        {"batch_size", Type::Integer, "1", 1, 64},
        {"n_iter", Type::Integer, "1", 1, 64},
        {"steps", Type::Integer, "50", 1, 1000},
        {"cfg_scale", Type::Number, "7.0"},
        {"width", Type::Integer, "512", 8, 4096},
        {"height", Type::Integer, "512", 8, 4096},
        {"restore_faces", Type::Boolean, "null"},
        {"tiling", Type::Boolean, "null"},
        {"do_not_save_samples", Type::Boolean, "false"},
        {"do_not_save_grid", Type::Boolean, "false"},
        {"eta", Type::Number, "null"},
        {"denoising_strength", Type::Number, "0.75"},
        {"s_min_uncond", Type::Number, "null"},
        {"s_churn", Type::Number, "null"},
        {"s_tmax", Type::Number, "null"},
        {"s_tmin", Type::Number, "null"},
        {"s_noise", Type::Number, "null"},
        {"override_settings", Type::Dict, "null"},
        {"override_settings_restore_afterwards", Type::Boolean, "true"},
        {"refiner_checkpoint", Type::Text, "null"},
        {"refiner_switch_at", Type::Number, "null"},
        {"disable_extra_networks", Type::Boolean, "false"},
        {"comments", Type::Dict, "null"},
    };
    return fields;
}

// Zero is accepted for the sizes and the step count here, unlike width, height and steps in the
// common table, whose minimum is above zero.
const std::vector<Field>& txt2imgFields() {
    static const std::vector<Field> fields = {
        {"enable_hr", Type::Boolean, "false"},
        {"firstphase_width", Type::Integer, "0", 0, 4096},
        {"firstphase_height", Type::Integer, "0", 0, 4096},
        {"hr_scale", Type::Number, "2.0"},
        {"hr_upscaler", Type::Text, "null"},
        {"hr_second_pass_steps", Type::Integer, "0", 0, 1000},
        {"hr_resize_x", Type::Integer, "0", 0, 4096},
        {"hr_resize_y", Type::Integer, "0", 0, 4096},
        {"hr_checkpoint_name", Type::Text, "null"},
        {"hr_sampler_name", Type::Text, "null"},
        {"hr_scheduler", Type::Text, "null"},
        {"hr_prompt", Type::Text, R"("")"},
        {"hr_negative_prompt", Type::Text, R"("")"},
    };
    return fields;
}

// mask_blur defaults to null while mask_blur_x and mask_blur_y default to 4, so the result still
// shows whether the request gave mask_blur a value.
const std::vector<Field>& img2imgFields() {
    static const std::vector<Field> fields = {
        {"init_images", Type::TextList, "null"},
        {"resize_mode", Type::Integer, "0"},
        {"image_cfg_scale", Type::Number, "null"},
        {"mask", Type::Text, "null"},
        {"mask_blur_x", Type::Integer, "4", 0, 256},
        {"mask_blur_y", Type::Integer, "4", 0, 256},
        {"mask_blur", Type::Integer, "null", 0, 256},
        {"mask_round", Type::Boolean, "true"},
        {"inpainting_fill", Type::Integer, "0"},
        {"inpaint_full_res", Type::Boolean, "true"},
        {"inpaint_full_res_padding", Type::Integer, "0"},
        {"inpainting_mask_invert", Type::Integer, "0"},
        {"initial_noise_multiplier", Type::Number, "null"},
        {"latent_mask", Type::Text, "null"},
        {"include_init_images", Type::Boolean, "false"},
    };
    return fields;
}

// Read last for both job kinds. script_args and alwayson_scripts default to an empty list and an
// empty object instead of null, so code using the result finds the same container type whether or
// not they were sent.
const std::vector<Field>& apiFields() {
    static const std::vector<Field> fields = {
        {"sampler_index", Type::Text, R"("Euler")"},
        {"script_name", Type::Text, "null"},
        {"script_args", Type::List, "[]"},
        {"send_images", Type::Boolean, "true"},
        {"save_images", Type::Boolean, "false"},
        {"alwayson_scripts", Type::Dict, "{}"},
        {"infotext", Type::Text, "null"},
    };
    return fields;
}

// Holds bare pointers, so it is made from string literals; a message with a computed part goes
// through failBound.
struct Issue {
    const char* message;
    const char* type;
};

// Gives nothing for a value that is not a string, which lets the converters use it as their last
// case. A string of blanks gives an empty string, not nothing.
std::optional<std::string> trimmedString(const ordered_json& value) {
    if (!value.is_string())
        return std::nullopt;
    std::string text = value.get<std::string>();
    // std::isspace is undefined for negative values, hence the unsigned char parameter for bytes
    // above 0x7F.
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
    // base() turns the reverse iterator at the last non-blank into the position just after it, so
    // "20  " is cut right behind the 0.
    text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
    return text;
}

// true gives 1, the number 20.9 gives 20 and the string " 20 " gives 20. A fraction is dropped
// from a number but refused in a string, so "20.5" gives nothing.
std::optional<long long> toInteger(const ordered_json& value) {
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer())
        return value.get<long long>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The largest long long is about 9.223e18 and casting a double beyond it is undefined, so
        // the limit sits a little below.
        if (!std::isfinite(d) || std::abs(d) > 9.2e18)
            return std::nullopt;
        return static_cast<long long>(d); // truncates, as int() does
    }
    if (auto text = trimmedString(value)) {
        std::size_t used = 0;
        try {
            const long long parsed = std::stoll(*text, &used, 10);
            // stoll stops at the first character it cannot use, so "20.5" leaves used at 2 of 4.
            // Empty or out-of-range text makes it throw, and both cases end in the empty result
            // below.
            if (used == text->size())
                return parsed;
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

// Works like toInteger but keeps fractions, and strings may use an exponent: "1e3" gives 1000.
// stod also reads "nan" and "inf", which is why fields go through toNumber.
std::optional<double> toAnyNumber(const ordered_json& value) {
    if (value.is_boolean())
        return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_number())
        return value.get<double>();
    if (auto text = trimmedString(value)) {
        std::size_t used = 0;
        try {
            const double parsed = std::stod(*text, &used);
            if (used == text->size() && !text->empty())
                return parsed;
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

// Not-a-number and infinities are refused: no setting means anything with them.
std::optional<double> toNumber(const ordered_json& value) {
    const std::optional<double> number = toAnyNumber(value);
    if (number && !std::isfinite(*number))
        return std::nullopt;
    return number;
}

// Of the numbers only the integers 0 and 1 count; 2 and 1.0 give nothing. Words are compared after
// trimming and lower-casing, so " Yes " is true.
std::optional<bool> toBoolean(const ordered_json& value) {
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_integer() && (value == 0 || value == 1))
        return value == 1;
    if (auto text = trimmedString(value)) {
        std::string lower = *text;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        for (const char* yes : {"1", "on", "t", "true", "y", "yes"})
            if (lower == yes)
                return true;
        for (const char* no : {"0", "off", "f", "false", "n", "no"})
            if (lower == no)
                return false;
    }
    return std::nullopt;
}

// Strings pass untouched, blanks included, and numbers take their JSON spelling, so 7 becomes "7".
// Booleans are spelt as Python does. Null, lists and objects give nothing.
std::optional<std::string> toText(const ordered_json& value) {
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_boolean())
        return value.get<bool>() ? "True" : "False";
    if (value.is_number())
        return value.dump();
    return std::nullopt;
}

// Converts the fields of one body and remembers what failed. A misfit does not stop it: a null
// takes the value's place, so the caller must look at issues before using the output object.
class BodyReader {
public:
    std::vector<ValidationIssue> issues;

    void read(const ordered_json& body, const Field& field, ordered_json& out) {
        const auto found = body.find(field.name);
        // An explicit null counts as missing, so a request cannot use it to switch off a default
        // that is not null.
        if (found == body.end() || found->is_null()) {
            out[field.name] = ordered_json::parse(field.defaultValue);
            return;
        }
        out[field.name] = coerce(*found, field, {"body", field.name});
    }

private:
    // Returns the placeholder null itself, so that a failed conversion can record its issue and
    // finish in one return statement.
    ordered_json fail(std::vector<LocationPart> location, Issue issue) {
        issues.push_back({std::move(location), issue.message, issue.type});
        return nullptr;
    }

    // For steps sent as 0 the message reads "ensure this value is greater than or equal to 1",
    // with the type ending in not_ge.
    ordered_json failBound(std::vector<LocationPart> location, bool lower, long long limit) {
        issues.push_back({std::move(location),
                          std::string("ensure this value is ") +
                              (lower ? "greater than or equal to " : "less than or equal to ") +
                              std::to_string(limit),
                          lower ? "value_error.number.not_ge" : "value_error.number.not_le"});
        return nullptr;
    }

    // The bounds apply after conversion: for steps, 1000.9 becomes 1000 and passes, while 0.9
    // becomes 0 and is refused as below 1.
    ordered_json coerceInteger(const ordered_json& value, const Field& field,
                               std::vector<LocationPart> location) {
        auto number = toInteger(value);
        if (!number)
            return fail(location, {"value is not a valid integer", "type_error.integer"});
        if (field.min && *number < *field.min)
            return failBound(std::move(location), true, *field.min);
        if (field.max && *number > *field.max)
            return failBound(std::move(location), false, *field.max);
        return *number;
    }

    ordered_json coerce(const ordered_json& value, const Field& field,
                        std::vector<LocationPart> location) {
        switch (field.type) {
        case Type::Integer:
            return coerceInteger(value, field, std::move(location));
        case Type::Number:
            if (auto number = toNumber(value))
                return *number;
            return fail(location, {"value is not a valid float", "type_error.float"});
        case Type::Boolean:
            if (auto flag = toBoolean(value))
                return *flag;
            return fail(location, {"value could not be parsed to a boolean", "type_error.bool"});
        case Type::Text:
            if (auto text = toText(value))
                return *text;
            return fail(location, {"str type expected", "type_error.str"});
        case Type::TextList: {
            if (!value.is_array())
                return fail(location, {"value is not a valid list", "type_error.list"});
            ordered_json list = ordered_json::array();
            for (std::size_t i = 0; i < value.size(); ++i) {
                // An item needs its own copy of the location, extended by its index: a bad third
                // style is reported at body, styles, 2. The loop goes on afterwards, so later bad
                // items are reported as well.
                auto itemLocation = location;
                itemLocation.emplace_back(int(i));
                auto text = toText(value[i]);
                list.push_back(text ? ordered_json(*text)
                                    : fail(itemLocation, {"str type expected", "type_error.str"}));
            }
            return list;
        }
        case Type::List:
            if (value.is_array())
                return value;
            return fail(location, {"value is not a valid list", "type_error.list"});
        case Type::Dict:
            if (value.is_object())
                return value;
            return fail(location, {"value is not a valid dict", "type_error.dict"});
        }
        return nullptr;
    }
};

Outcome<ordered_json> parseBodyObject(std::string_view body) {
    common::JsonRead read = common::readJson(body);
    if (read.refusal == common::JsonRefusal::Syntax)
        // Counted from 0, as the position of the character that did not fit.
        return ValidationFailure({{{"body", int(read.byte) - 1},
                                   "Expecting value: the body is not valid JSON",
                                   "value_error.jsondecode"}});
    // A refusal other than a syntax error is reported against the body as a whole, without a
    // position.
    if (!read.accepted())
        return ValidationFailure(
            {{{"body"}, "the body " + read.message, "value_error.jsondecode"}});
    ordered_json parsed = std::move(read.value);
    // Tested before the object check, so that a body of just null is reported as missing and not
    // as having the wrong type.
    if (parsed.is_null())
        return ValidationFailure({{{"body"}, "field required", "value_error.missing"}});
    if (!parsed.is_object())
        return ValidationFailure({{{"body"}, "value is not a valid dict", "type_error.dict"}});
    return parsed;
}

} // namespace

// The result's key order comes from the tables and not from the body: the common fields, then
// those of the job kind, then the API fields.
Outcome<ordered_json> readGenerationBody(std::string_view text, JobKind kind) {
    const Outcome<ordered_json> parsed = parseBodyObject(text);
    if (!parsed)
        return parsed.refusal();
    const ordered_json& body = *parsed;
    BodyReader reader;
    ordered_json out = ordered_json::object();
    for (const Field& field : commonFields())
        reader.read(body, field, out);
    for (const Field& field : kind == JobKind::Txt2Img ? txt2imgFields() : img2imgFields())
        reader.read(body, field, out);
    for (const Field& field : apiFields())
        reader.read(body, field, out);
    // Tested only after all the tables are read, so one reply lists the problems of the whole
    // body. Until then, out may hold nulls where values did not fit.
    if (!reader.issues.empty())
        return ValidationFailure(std::move(reader.issues));
    return out;
}

Outcome<std::string> readPngInfoBody(std::string_view text) {
    const Outcome<ordered_json> parsed = parseBodyObject(text);
    if (!parsed)
        return parsed.refusal();
    const ordered_json& body = *parsed;
    const auto image = body.find("image");
    // Unlike the fields in the tables, image has no default to fall back on, so null or absence is
    // an error.
    if (image == body.end() || image->is_null())
        return ValidationFailure({{{"body", "image"}, "field required", "value_error.missing"}});
    // A number passes as well: 5 becomes the text "5", and it is left to the later decoding to
    // refuse it as a picture.
    if (auto value = toText(*image))
        return *value;
    return ValidationFailure({{{"body", "image"}, "str type expected", "type_error.str"}});
}

} // namespace mureva::diffusion
