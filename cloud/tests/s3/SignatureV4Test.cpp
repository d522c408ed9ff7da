#include "s3/SignatureV4.h"

#include "s3/S3Client.h"
#include "s3/S3Settings.h"

#include <gtest/gtest.h>
#include <map>

using namespace tavelo::s3;

// The worked example of a signed GET in the service's documentation.
TEST(SignatureV4, MatchesThePublishedGetObjectExample) {
    const std::string emptyHash = sha256Hex("");
    RequestToSign request{"GET",
                          "/test.txt",
                          {},
                          {{"Host", "examplebucket.s3.amazonaws.com"},
                           {"Range", "bytes=0-9"},
                           {"x-amz-content-sha256", emptyHash},
                           {"x-amz-date", "20130524T000000Z"}},
                          emptyHash};
    const std::string canonical = canonicalRequest(request);
    EXPECT_EQ(canonical, "GET\n/test.txt\n\nhost:examplebucket.s3.amazonaws.com\n"
                         "range:bytes=0-9\nx-amz-content-sha256:" +
                             emptyHash +
                             "\nx-amz-date:20130524T000000Z\n\n"
                             "host;range;x-amz-content-sha256;x-amz-date\n" +
                             emptyHash);
    const std::string scope = credentialScope("20130524T000000Z", "us-east-1", "s3");
    EXPECT_EQ(stringToSign("20130524T000000Z", scope, canonical),
              "AWS4-HMAC-SHA256\n20130524T000000Z\n20130524/us-east-1/s3/aws4_request\n"
              "7344ae5b7ee6c3e7e6b0fe0640412a37625d1fbfff95c48bbb2dc43964946972");
    EXPECT_EQ(authorization(request,
                            {"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"},
                            "20130524T000000Z", "us-east-1", "s3"),
              "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/"
              "aws4_request,SignedHeaders=host;range;x-amz-content-sha256;x-amz-date,"
              "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");
}

// A case of the published test suite: query parameters given out of order
// are signed sorted.
TEST(SignatureV4, SortsTheQueryAsThePublishedSuiteDoes) {
    RequestToSign request{"GET",
                          "/",
                          {{"Param2", "value2"}, {"Param1", "value1"}},
                          {{"Host", "example.amazonaws.com"}, {"X-Amz-Date", "20150830T123600Z"}},
                          sha256Hex("")};
    EXPECT_EQ(authorization(request, {"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY"},
                            "20150830T123600Z", "us-east-1", "service"),
              "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request,"
              "SignedHeaders=host;x-amz-date,"
              "Signature=b97d918cfa904a5beff61c982a1b6f458b799221646efd99d3219ec94cdf2500");
}

TEST(SignatureV4, EncodesEveryByteButTheUnreservedOnes) {
    EXPECT_EQ(uriEncode("a b/c~d_e.f-g+h=i&é", true), "a%20b/c~d_e.f-g%2Bh%3Di%26%C3%A9");
    EXPECT_EQ(uriEncode("a/b", false), "a%2Fb");
    EXPECT_EQ(canonicalQuery({{"uploads", ""}, {"b", "2 3"}, {"a", "x/y"}}),
              "a=x%2Fy&b=2%203&uploads=");
}

TEST(S3Addressing, PutsTheBucketInThePathOrInTheHost) {
    struct Case {
        std::string endpoint;
        bool virtualHosted;
        std::string host, path;
    } cases[] = {
        {"http://127.0.0.1:9000", false, "127.0.0.1:9000", "/mureva/objects/k.1"},
        {"https://s3.eu-west-1.amazonaws.com", true, "mureva.s3.eu-west-1.amazonaws.com",
         "/objects/k.1"},
        {"https://store.example:8443/", true, "mureva.store.example:8443", "/objects/k.1"},
        {"http://minio.local:80", false, "minio.local", "/mureva/objects/k.1"},
    };
    for (const auto& c : cases) {
        S3Settings settings;
        settings.endpoint = parseEndpoint(c.endpoint);
        settings.bucket = "mureva";
        settings.virtualHosted = c.virtualHosted;
        Address address = addressOf(settings, "objects/k.1");
        EXPECT_EQ(address.host, c.host) << c.endpoint;
        EXPECT_EQ(address.path, c.path) << c.endpoint;
    }
}

TEST(S3Settings, TakesTheAccessKeyOnlyFromOutsideTheSettingsText) {
    const nlohmann::json base = {
        {"endpoint", "http://127.0.0.1:9000"}, {"bucket", "mureva"}, {"region", "eu-west-1"}};
    std::map<std::string, const char*> environment = {{accessKeyIdVariable, "id-from-env"},
                                                      {secretAccessKeyVariable, "secret-from-env"}};
    auto fromEnvironment = [&](const char* name) -> const char* {
        auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second;
    };
    S3Settings settings = readS3Settings(base, fromEnvironment);
    EXPECT_EQ(settings.credentials.accessKeyId, "id-from-env");
    EXPECT_EQ(settings.credentials.secretAccessKey, "secret-from-env");
    EXPECT_EQ(settings.region, "eu-west-1");

    auto noEnvironment = [](const char*) -> const char* { return nullptr; };
    auto with = [&base](const char* key, const nlohmann::json& value) {
        nlohmann::json changed = base;
        changed[key] = value;
        return changed;
    };
    const std::pair<nlohmann::json, std::string> refused[] = {
        {base, "TAVELO_S3_SECRET_ACCESS_KEY"},
        {with("secretAccessKey", "in-the-text"), "must not hold"},
        {with("credentialsFile", "/nonexistent/file"), "cannot read"},
        {with("endpoint", "ftp://host"), "https:// or http://"},
        {with("bucket", "Upper_Case"), "bucket name"},
        {with("partSizeBytes", 1024), "at least"},
        {with("addressing", "dns"), "\"virtual\""},
    };
    for (const auto& [text, reason] : refused) {
        try {
            readS3Settings(text, noEnvironment);
            ADD_FAILURE() << text.dump();
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
            EXPECT_EQ(std::string(error.what()).find("in-the-text"), std::string::npos);
        }
    }
}
