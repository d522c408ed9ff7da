#pragma once

// The one place the download links' form is defined: the storage routes make
// them, the access rules read them back to see which object a document's
// picture address opens.

#include <optional>
#include <string>
#include <string_view>

namespace tavelo::cloud {

struct DownloadLink {
    std::string token;
    std::string path; // the object path, decoded
};

// PUBLIC_URL/v1/storage/download/TOKEN/ENCODED_PATH, the whole object path
// percent-encoded as the last segment so that decoding it and taking the part
// after its last '/' gives the picture's file name.
std::string downloadLink(std::string_view publicUrl, const DownloadLink& link);

// The token and object path of `address` when it is exactly what
// downloadLink makes with this public URL; nullopt for any other address
// (another host or scheme, another escaping of the same path, a query or a
// fragment).
std::optional<DownloadLink> parseDownloadLink(std::string_view publicUrl, std::string_view address);

} // namespace tavelo::cloud
