#pragma once

// Host and port as addresses, URLs and command lines write them:
// "example.com:80", "127.0.0.1:80", "[::1]:80". An IPv6 literal must be in
// brackets there, since its own colons would otherwise swallow the port.

#include <optional>
#include <string>
#include <string_view>

namespace mureva::common {

struct HostPort {
    std::string host; // without brackets: "::1"
    std::string port; // digits; empty when the text names none
};

// nullopt when the host is empty, an IPv6 literal is not in brackets, or the
// port is not digits.
std::optional<HostPort> splitHostPort(std::string_view text);

// The host as it goes into a URL or a Host header: an IPv6 literal in brackets.
std::string bracketedHost(std::string_view host);

} // namespace mureva::common
