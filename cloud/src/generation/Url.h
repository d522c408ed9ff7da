#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavelo::generation {

// An absolute http or https address split for a client connection.
struct Url {
    bool tls = false;
    std::string host;
    unsigned short port = 0;
    std::string target; // path and query, "/" when the address has none

    // "http://127.0.0.1:7860" or "https://api.example.com/v2"; nullopt for
    // other schemes, user info, fragments and malformed ports.
    static std::optional<Url> parse(std::string_view text);
    // The address with `path` appended to its target, keeping one '/' between.
    Url join(std::string_view path) const;
    std::string hostHeader() const;
};

} // namespace tavelo::generation
