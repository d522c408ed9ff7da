#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavelo::cloud {

// An object name such as "images/20250131/<id>.jpg": 1 to 512 bytes of
// UTF-8 without control characters or backslashes, segments separated by
// single '/', none empty, "." or "..", not starting with '/'. The reason
// when it is not one; nullopt when it is.
std::optional<std::string> objectPathProblem(std::string_view path);

// The content type served for the object, from its file name's extension.
std::string contentTypeFor(std::string_view path);

} // namespace tavelo::cloud
