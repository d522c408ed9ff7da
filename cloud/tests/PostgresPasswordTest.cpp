// The PostgreSQL password reaches the server without being on its command
// line, and no error ever shows it.

#include "CloudProcess.h"
#include "TestDatabase.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

using tavelo::cloud::testing::CloudProcess;

namespace {

struct SplitUrl {
    std::string withoutPassword;
    std::string password; // empty when the URL holds none
};

// postgresql://USER:PASSWORD@HOST... -> postgresql://USER@HOST...
SplitUrl splitPassword(const std::string& url) {
    const std::size_t start = url.find("://") + 3;
    const std::size_t at = url.find('@', start);
    const std::size_t colon = url.find(':', start);
    if (at == std::string::npos || colon > at)
        return {url, ""};
    return {url.substr(0, colon) + url.substr(at), url.substr(colon + 1, at - colon - 1)};
}

class PostgresPasswordTest : public ::testing::Test {
protected:
    // `analytics report` opens the store and ends: its status and output.
    std::pair<int, std::string> report(const std::string& url,
                                       const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"analytics", "report", "--postgres", url};
        args.insert(args.end(), extra.begin(), extra.end());
        int status = -1;
        std::string output = cloud.runCommand(args, &status);
        return {status, output};
    }

    std::string passwordFile(const std::string& text) {
        auto file = cloud.dataDir() / "pg-password";
        std::ofstream(file) << text << "\n";
        return file.string();
    }

    CloudProcess cloud; // on SQLite: only its data folder and command line are used
};

} // namespace

TEST_F(PostgresPasswordTest, NeverEchoesAPasswordFromTheUrl) {
    // Unreadable escapes and unreachable servers both fail before any password is checked.
    const std::pair<std::string, std::string> cases[] = {
        {"postgresql://mureva:se%zzcret-77@127.0.0.1:1/postgres", "se%zzcret-77"},
        {"postgresql://mureva:se%2cret-78@127.0.0.1:1/postgres", "se%2cret-78"},
        {"postgresql://mureva@127.0.0.1:1/postgres?password=se%zzcret-79", "se%zzcret-79"},
        {"postgresql://mureva:plain-secret-80@127.0.0.1:1/postgres", "plain-secret-80"},
    };
    for (const auto& [url, password] : cases) {
        auto [status, output] = report(url);
        EXPECT_EQ(status, 1) << url;
        EXPECT_NE(output.find("PostgreSQL"), std::string::npos) << output;
        EXPECT_EQ(output.find(password), std::string::npos) << output;
        EXPECT_EQ(output.find("cret-"), std::string::npos) << output;
    }
}

TEST_F(PostgresPasswordTest, TakesThePasswordFromTheEnvironmentOrAFile) {
    auto database = tavelo::documents::testing::TestDatabase::create("postgres");
    if (!database)
        GTEST_SKIP() << tavelo::documents::testing::postgresSkipMessage();
    const SplitUrl url = splitPassword(database->location());
    if (url.password.empty())
        GTEST_SKIP() << "the test cluster takes no password";

    EXPECT_EQ(report(url.withoutPassword).first, 1); // no password at all: refused
    auto [status, output] =
        report(url.withoutPassword, {"--postgres-password-file", passwordFile(url.password)});
    EXPECT_EQ(status, 0) << output;
    auto wrong = report(url.withoutPassword,
                        {"--postgres-password-file", passwordFile("wrong-password-81")});
    EXPECT_EQ(wrong.first, 1);
    EXPECT_EQ(wrong.second.find("wrong-password-81"), std::string::npos) << wrong.second;

    ::setenv("PGPASSWORD", url.password.c_str(), 1);
    EXPECT_EQ(report(url.withoutPassword).first, 0);
    // The server itself, its command line without the password.
    {
        CloudProcess server("sqlite", {"--postgres", url.withoutPassword});
        EXPECT_EQ(server.call("GET", "/healthz").status, 200);
        auto signedUp = server.call("POST", "/v1/auth/signUp",
                                    R"({"email":"pg@example.com","password":"password-1"})");
        EXPECT_EQ(signedUp.status, 201) << signedUp.body;
    }
    ::unsetenv("PGPASSWORD");
}
