/*
 * Splits text into a host and an optional port, and puts brackets back around a host that contains
 * colons. Brackets tell the colons of an IPv6 address from the one before a port, so unbracketed
 * text with two colons is refused.
 */
#include "mureva/common/HostPort.h"

namespace mureva::common {

std::optional<HostPort> splitHostPort(std::string_view text) {
    HostPort out;
    std::string_view rest;
    if (text.starts_with('[')) {
        std::size_t close = text.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        out.host = std::string(text.substr(1, close - 1));
        if (out.host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos)
            return std::nullopt;
        rest = text.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':'))
            return std::nullopt;
    } else {
        std::size_t colon = text.find(':');
        if (colon != std::string_view::npos && text.find(':', colon + 1) != std::string_view::npos)
            return std::nullopt;
        out.host = std::string(text.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view{} : text.substr(colon);
    }
    // Here rest still starts with its colon, so "host:" leaves an empty port and is refused, while
    // "host" passes with no port.
    if (!rest.empty()) {
        out.port = std::string(rest.substr(1));
        if (out.port.empty() || out.port.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
    }
    if (out.host.empty())
        return std::nullopt;
    return out;
}

std::string bracketedHost(std::string_view host) {
    if (host.find(':') == std::string_view::npos)
        return std::string(host);
    return "[" + std::string(host) + "]";
}

} // namespace mureva::common
