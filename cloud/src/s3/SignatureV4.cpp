/*
 * Computes the Authorization header of AWS Signature Version 4. authorization() reduces the
 * request to a canonical text, hashes that into the string to sign, and signs it with a key
 * derived from the secret, date, region and service. The store repeats the computation on what it
 * receives, so each byte of these texts matters: order, letter case, blanks and line ends. The
 * request must therefore go out with the same path, query, header values and date that were signed
 * here.
 */
#include "s3/SignatureV4.h"

#include <algorithm>
#include <array>
#include <openssl/sha.h>
#include <sodium.h>

namespace tavelo::s3 {

namespace {

using Digest = std::array<unsigned char, crypto_auth_hmacsha256_BYTES>;

// Lower-case digits, high half first: byte 0x3C gives "3c". The signature and hashes are compared
// as text, so the case is part of the format.
std::string hex(const unsigned char* bytes, std::size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Uses the init/update/final form because it takes a key of any length; libsodium's one-call form
// wants exactly 32 bytes, which "AWS4" plus a secret need not be.
Digest hmac(std::string_view key, std::string_view message) {
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()),
                                key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()),
                                  message.size());
    Digest mac;
    crypto_auth_hmacsha256_final(&state, mac.data());
    return mac;
}

// A view of the raw bytes, not a copy and not hex; the digest must outlive it.
std::string_view asText(const Digest& digest) {
    return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// Leading and trailing blanks removed, inner runs of blanks made one space.
std::string trimmedValue(std::string_view value) {
    std::string out;
    bool blank = false;
    for (char c : value) {
        if (c == ' ' || c == '\t') {
            // A blank is only noted, and written once another character follows, so trailing ones
            // vanish; before the first character it is not even noted. "  a   b " becomes "a b".
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// Names go to lower case before the sort, as the order must be that of the lower-case names.
// canonicalRequest() and authorization() both use this list, which keeps the signed text and the
// SignedHeaders field in step.
NameValues canonicalHeaders(const NameValues& headers) {
    NameValues sorted;
    for (const auto& [name, value] : headers)
        sorted.emplace_back(lower(name), trimmedValue(value));
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// Expects the output of canonicalHeaders() and keeps its order, for example "host;x-amz-date".
std::string signedHeaderNames(const NameValues& canonical) {
    std::string names;
    for (const auto& header : canonical) {
        if (!names.empty())
            names += ';';
        names += header.first;
    }
    return names;
}

} // namespace

// OpenSSL's, not libsodium's: it uses the processor's SHA instructions, and
// every uploaded byte goes through here.
std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    ::SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return hex(digest, sizeof digest);
}

// Works byte by byte, so a UTF-8 "é" becomes "%C3%A9", and a space becomes "%20", never '+'. Text
// that is already encoded would be encoded again, '%' turning into "%25".
std::string uriEncode(std::string_view text, bool keepSlash) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' ||
            (keepSlash && c == '/')) {
            out += char(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Encodes first and sorts afterwards, since the order is defined on the encoded form. A name
// without a value keeps its '=': "uploads" gives "uploads=". The pairs uploadId "a/b" and
// partNumber "2" give "partNumber=2&uploadId=a%2Fb".
std::string canonicalQuery(const NameValues& query) {
    NameValues encoded;
    for (const auto& [name, value] : query)
        encoded.emplace_back(uriEncode(name, false), uriEncode(value, false));
    std::sort(encoded.begin(), encoded.end());
    std::string text;
    for (const auto& [name, value] : encoded) {
        if (!text.empty())
            text += '&';
        text += name + '=' + value;
    }
    return text;
}

// The path is taken as it stands, while the query is encoded here and so must come in decoded.
std::string canonicalRequest(const RequestToSign& request) {
    const NameValues headers = canonicalHeaders(request.headers);
    std::string text =
        request.method + '\n' + request.path + '\n' + canonicalQuery(request.query) + '\n';
    for (const auto& [name, value] : headers)
        text += name + ':' + value + '\n';
    // Each header line already ends in '\n', so this further one makes the empty line that closes
    // the header block.
    text += '\n' + signedHeaderNames(headers) + '\n' + request.payloadHash;
    return text;
}

// Yields, for example, "YYYYMMDD/us-east-1/s3/aws4_request".
std::string credentialScope(std::string_view amzDate, std::string_view region,
                            std::string_view service) {
    return std::string(amzDate.substr(0, 8)) + '/' + std::string(region) + '/' +
           std::string(service) + "/aws4_request";
}

std::string stringToSign(std::string_view amzDate, std::string_view scope,
                         std::string_view canonicalRequest) {
    return "AWS4-HMAC-SHA256\n" + std::string(amzDate) + '\n' + std::string(scope) + '\n' +
           sha256Hex(canonicalRequest);
}

// Each digest, in raw bytes, is the key of the next step, so the order date, region, service,
// terminator is fixed. The date and region must be those in the scope, or the store derives
// another key.
std::string signature(std::string_view secretAccessKey, std::string_view amzDate,
                      std::string_view region, std::string_view service,
                      std::string_view stringToSign) {
    const Digest dateKey = hmac("AWS4" + std::string(secretAccessKey), amzDate.substr(0, 8));
    const Digest regionKey = hmac(asText(dateKey), region);
    const Digest serviceKey = hmac(asText(regionKey), service);
    const Digest signingKey = hmac(asText(serviceKey), "aws4_request");
    const Digest mac = hmac(asText(signingKey), stringToSign);
    return hex(mac.data(), mac.size());
}

// Only the key id and the scope appear in clear; the secret enters through the signature alone.
std::string authorization(const RequestToSign& request, const Credentials& credentials,
                          std::string_view amzDate, std::string_view region,
                          std::string_view service) {
    const std::string scope = credentialScope(amzDate, region, service);
    const std::string toSign = stringToSign(amzDate, scope, canonicalRequest(request));
    return "AWS4-HMAC-SHA256 Credential=" + credentials.accessKeyId + '/' + scope +
           ",SignedHeaders=" + signedHeaderNames(canonicalHeaders(request.headers)) +
           ",Signature=" + signature(credentials.secretAccessKey, amzDate, region, service, toSign);
}

} // namespace tavelo::s3
