/*
 * Checks object paths and picks content types from text alone, without touching storage. A path
 * passes through length, encoding, forbidden bytes and segments in that order, and the first
 * failing check gives the reason.
 */
#include "storage/ObjectPath.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tavelo::cloud {

namespace {

// The lead byte's high bits give the sequence length, and each following byte must start with bits
// 10. For C3 A9, C3 >> 5 is 6, so the length is 2, and A9 >> 6 is 2, so it passes; a lone A9
// matches no lead form and fails.
bool validUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = text[i];
        std::size_t length = c < 0x80         ? 1
                             : (c >> 5) == 6  ? 2
                             : (c >> 4) == 14 ? 3
                             : (c >> 3) == 30 ? 4
                                              : 0;
        // Checking the end here keeps the loop below from reading past the text.
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2)
                return false;
        i += length;
    }
    return true;
}

} // namespace

std::optional<std::string> objectPathProblem(std::string_view path) {
    if (path.empty() || path.size() > 512)
        return "the object path must have 1 to 512 bytes";
    if (!validUtf8(path))
        return "the object path is not UTF-8";
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7f || c == '\\')
            return "the object path contains a control character or a backslash";
    if (path.front() == '/')
        return "the object path must be relative";
    std::size_t start = 0;
    // The <= lets a trailing '/' show up as an empty segment: for "a/" the second round starts at
    // 2, the size, and is refused. For "a/b" start becomes 4 and the loop ends.
    while (start <= path.size()) {
        std::size_t end = std::min(path.find('/', start), path.size());
        std::string_view segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..")
            return "the object path has an empty, \".\" or \"..\" segment";
        start = end + 1;
    }
    return std::nullopt;
}

std::string contentTypeFor(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> types = {{
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".png", "image/png"},
        {".webp", "image/webp"},
        {".gif", "image/gif"},
        {".json", "application/json"},
        {".txt", "text/plain; charset=utf-8"},
        {".mp4", "video/mp4"},
        {".webm", "video/webm"},
    }};
    // Without a '/', npos + 1 wraps to 0 and the whole path is the name. "a.png/Photo.JPG" gives
    // "photo.jpg", so a folder's extension does not count.
    std::string lower(path.substr(path.find_last_of('/') + 1));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const auto& [extension, type] : types)
        if (lower.ends_with(extension))
            return std::string(type);
    return "application/octet-stream";
}

} // namespace tavelo::cloud
