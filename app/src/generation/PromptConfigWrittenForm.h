#pragma once

#include "generation/PromptConfig.h"
#include "generation/SimdJsonFields.h"

#include <optional>
#include <string_view>

// A prompt configuration in the form PromptConfig::toJson writes it (every
// key in its order, each value of its own type or null), read straight into
// the record. Any other form is left to PromptConfig::fromJson, which judges
// it; where both read a text, they read the same configuration.
namespace Tavelo::PromptConfigWrittenForm {

// Throws SimdJsonFields::OtherForm when `value` departs from the form.
PromptConfig read(SimdJsonFields::element value, RequestType typeWhenNull);

// None when the text is not in the written form.
std::optional<PromptConfig> readText(std::string_view text, RequestType typeWhenNull);

} // namespace Tavelo::PromptConfigWrittenForm
