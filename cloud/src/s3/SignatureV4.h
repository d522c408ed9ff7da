#pragma once

// Request signing for S3-compatible object stores: AWS Signature Version 4
// with the signature in the Authorization header, computed as the published
// algorithm describes (canonical request, string to sign, derived key).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavelo::s3 {

struct Credentials {
    std::string accessKeyId;
    std::string secretAccessKey;
};

using NameValues = std::vector<std::pair<std::string, std::string>>;

struct RequestToSign {
    std::string method;
    std::string path;        // the request path as sent, already URI-encoded
    NameValues query;        // decoded names and values
    NameValues headers;      // every header to sign, "host" and "x-amz-date" among them
    std::string payloadHash; // hex SHA-256 of the body, or "UNSIGNED-PAYLOAD"
};

// RFC 3986 encoding as the signature wants it: every byte but A-Z a-z 0-9
// - . _ ~ as %XX (upper-case hex); '/' kept when `keepSlash`.
std::string uriEncode(std::string_view text, bool keepSlash);
// The query as sent and as signed: encoded pairs sorted by name, then value.
std::string canonicalQuery(const NameValues& query);
std::string canonicalRequest(const RequestToSign& request);
// `amzDate` is "YYYYMMDDTHHMMSSZ"; the scope's date is its first 8 characters.
std::string credentialScope(std::string_view amzDate, std::string_view region,
                            std::string_view service);
std::string stringToSign(std::string_view amzDate, std::string_view scope,
                         std::string_view canonicalRequest);
std::string signature(std::string_view secretAccessKey, std::string_view amzDate,
                      std::string_view region, std::string_view service,
                      std::string_view stringToSign);
// The whole Authorization header value.
std::string authorization(const RequestToSign& request, const Credentials& credentials,
                          std::string_view amzDate, std::string_view region,
                          std::string_view service);

std::string sha256Hex(std::string_view bytes);

} // namespace tavelo::s3
