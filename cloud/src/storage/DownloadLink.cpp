/*
 * Builds download addresses from a public URL, a token and a percent-encoded path, and takes them
 * apart again. Parsing rebuilds the link from what it found and compares, so an address is
 * accepted only if building gives exactly that text.
 */
#include "storage/DownloadLink.h"

#include "mureva/common/PercentEncoding.h"

namespace tavelo::cloud {

namespace {

constexpr std::string_view downloadRoute = "/v1/storage/download/";

} // namespace

std::string downloadLink(std::string_view publicUrl, const DownloadLink& link) {
    std::string address(publicUrl);
    // The route brings its own leading slash, so `publicUrl` should end without one.
    address += downloadRoute;
    address += link.token;
    address += '/';
    address += mureva::common::percentEncode(link.path);
    return address;
}

std::optional<DownloadLink> parseDownloadLink(std::string_view publicUrl,
                                              std::string_view address) {
    if (!address.starts_with(publicUrl) ||
        !address.substr(publicUrl.size()).starts_with(downloadRoute))
        return std::nullopt;
    std::string_view rest = address.substr(publicUrl.size() + downloadRoute.size());
    // The token ends at the first slash: "abc/x" gives token "abc" and path "x". An empty token is
    // refused.
    std::size_t slash = rest.find('/');
    if (slash == 0 || slash == std::string_view::npos)
        return std::nullopt;
    auto path = mureva::common::percentDecode(rest.substr(slash + 1));
    if (!path || path->empty())
        return std::nullopt;
    DownloadLink link{std::string(rest.substr(0, slash)), std::move(*path)};
    // Only the form made here: every other spelling of the same path is refused.
    if (downloadLink(publicUrl, link) != address)
        return std::nullopt;
    return link;
}

} // namespace tavelo::cloud
