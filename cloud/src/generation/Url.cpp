/*
 * Splits an http or https address into the pieces a client connection needs, and builds addresses
 * and Host headers from them. parse works from left to right: the scheme sets TLS and the default
 * port, the first slash separates authority from target, and an explicit port then replaces the
 * default. A failed check yields nullopt, so a half-filled Url never leaves parse.
 */
#include "Url.h"

#include "mureva/common/HostPort.h"

#include <charconv>

namespace tavelo::generation {

std::optional<Url> Url::parse(std::string_view text) {
    Url url;
    if (text.starts_with("http://")) {
        text.remove_prefix(7);
        url.port = 80;
    } else if (text.starts_with("https://")) {
        text.remove_prefix(8);
        url.tls = true;
        url.port = 443;
    } else {
        return std::nullopt;
    }
    // Without a slash, find gives npos: substr then takes the whole rest as authority and the
    // target becomes "/".
    std::size_t slash = text.find('/');
    std::string_view authority = text.substr(0, slash);
    url.target = slash == std::string_view::npos ? "/" : std::string(text.substr(slash));
    if (authority.empty() || authority.find('@') != std::string_view::npos ||
        url.target.find('#') != std::string::npos)
        return std::nullopt;
    auto hostPort = mureva::common::splitHostPort(authority);
    if (!hostPort)
        return std::nullopt;
    if (!hostPort->port.empty()) {
        const std::string& portText = hostPort->port;
        unsigned value = 0;
        auto [end, error] =
            std::from_chars(portText.data(), portText.data() + portText.size(), value);
        // from_chars stops at the first non-digit, so the end check refuses "80a". The range is
        // checked on the wider unsigned, before the cast could wrap 65616 to 80.
        if (error != std::errc() || end != portText.data() + portText.size() || value == 0 ||
            value > 65535)
            return std::nullopt;
        url.port = static_cast<unsigned short>(value);
    }
    url.host = std::move(hostPort->host);
    return url;
}

// Works on a copy. Target "/v2" joined with "/abc/run" gives "/v2/abc/run", and so does "/v2/"
// with "abc/run".
Url Url::join(std::string_view path) const {
    Url out = *this;
    if (!out.target.ends_with('/'))
        out.target += '/';
    while (path.starts_with('/'))
        path.remove_prefix(1);
    out.target += path;
    return out;
}

std::string Url::hostHeader() const {
    // The default depends on the scheme: port 443 is left out with TLS but written out for plain
    // http.
    bool defaultPort = port == (tls ? 443 : 80);
    const std::string named = mureva::common::bracketedHost(host);
    return defaultPort ? named : named + ":" + std::to_string(port);
}

} // namespace tavelo::generation
