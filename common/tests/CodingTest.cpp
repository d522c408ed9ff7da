/*
 * Checks the Base64 and percent codecs in both directions: known pairs, a round trip over all byte
 * values, and malformed text that must decode to nothing instead of to a best guess.
 */
#include "mureva/common/Base64.h"
#include "mureva/common/PercentEncoding.h"

#include <gtest/gtest.h>

using namespace mureva::common;

TEST(Base64, EncodesAndDecodesTheReferenceVectors) {
    const std::pair<std::string, std::string> vectors[] = {{"", ""},
                                                           {"f", "Zg=="},
                                                           {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},
                                                           {"foob", "Zm9vYg=="},
                                                           {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"}};
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(base64Encode(bytes), text);
        EXPECT_EQ(base64Decode(text), bytes) << text;
    }
}

TEST(Base64, RoundTripsEveryByteValueInBothAlphabets) {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes);
    // 256 bytes leave one over after groups of three, so the standard form ends in padding, and
    // the bytes FC FD FE encode to "/P3+". The URL form therefore has to replace both symbols and
    // drop the padding to pass.
    std::string url = base64UrlEncode(bytes);
    EXPECT_EQ(url.find_first_of("+/="), std::string::npos);
    EXPECT_EQ(base64UrlDecode(url), bytes);
}

TEST(Base64, RefusesTextNoEncoderWrites) {
    // "Z" and the fifth character of "Zm9vY" carry six bits, too few for a byte. "Zh==" sets a bit
    // that the one decoded byte does not use; only "Zg==" is the proper spelling of "f".
    for (const char* text : {"Zm9v!", "Z", "Zm9vY", "Zh==", "Zm 9v", "Zm9v\n"})
        EXPECT_FALSE(base64Decode(text)) << text;
    EXPECT_FALSE(base64UrlDecode("ab+/"));
}

TEST(PercentEncoding, KeepsUnreservedAndEscapesTheRest) {
    EXPECT_EQ(percentEncode("images/2024-01-02/a b~_.png"), "images%2F2024-01-02%2Fa%20b~_.png");
    EXPECT_EQ(percentDecode("images%2F2024%2fa%20b.png"), "images/2024/a b.png");
    // A plus sign means a space only when the second argument asks for it.
    EXPECT_EQ(percentDecode("a+b", true), "a b");
    EXPECT_EQ(percentDecode("a+b"), "a+b");
    for (const char* bad : {"%", "%4", "%zz", "abc%2"})
        EXPECT_FALSE(percentDecode(bad)) << bad;
}
