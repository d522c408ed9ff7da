#pragma once

// Hostile JSON for tests: a value of `levels` nested arrays ([[...]]) or
// objects ({"a":{"a":...1}}), the way an attacker exhausts a recursive walk.

#include <string>

namespace mureva::testing {

inline std::string deepJson(int levels, bool objects) {
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += objects ? "{\"a\":" : "[";
    if (objects)
        text += "1";
    for (int i = 0; i < levels; ++i)
        text += objects ? "}" : "]";
    return text;
}

} // namespace mureva::testing
