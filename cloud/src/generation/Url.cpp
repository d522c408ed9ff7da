#include "Url.h"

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
    std::size_t slash = text.find('/');
    std::string_view authority = text.substr(0, slash);
    url.target = slash == std::string_view::npos ? "/" : std::string(text.substr(slash));
    if (authority.empty() || authority.find('@') != std::string_view::npos ||
        url.target.find('#') != std::string::npos)
        return std::nullopt;
    std::size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos && authority.find(']') == std::string_view::npos) {
        std::string_view portText = authority.substr(colon + 1);
        unsigned value = 0;
        auto [end, error] = std::from_chars(portText.begin(), portText.end(), value);
        if (error != std::errc() || end != portText.end() || value == 0 || value > 65535)
            return std::nullopt;
        url.port = static_cast<unsigned short>(value);
        authority = authority.substr(0, colon);
    }
    if (authority.empty())
        return std::nullopt;
    url.host = std::string(authority);
    return url;
}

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
    bool defaultPort = port == (tls ? 443 : 80);
    return defaultPort ? host : host + ":" + std::to_string(port);
}

} // namespace tavelo::generation
