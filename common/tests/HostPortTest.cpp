/*
 * Checks how host and port text is split: brackets come off IPv6 literals, a missing port comes
 * back empty, and ambiguous or incomplete text is refused.
 */
#include "mureva/common/HostPort.h"

#include <gtest/gtest.h>

using mureva::common::bracketedHost;
using mureva::common::splitHostPort;

TEST(HostPort, SplitsNamesAndLiteralsOfBothFamilies) {
    struct Case {
        std::string text;
        std::string host;
        std::string port;
    };
    for (const Case& c : std::vector<Case>{{"example.com:80", "example.com", "80"},
                                           {"127.0.0.1:8790", "127.0.0.1", "8790"},
                                           {"[::1]:8790", "::1", "8790"},
                                           {"[fd00::2]", "fd00::2", ""},
                                           {"[::ffff:127.0.0.1]:1", "::ffff:127.0.0.1", "1"},
                                           {"localhost", "localhost", ""}}) {
        SCOPED_TRACE(c.text);
        auto split = splitHostPort(c.text);
        ASSERT_TRUE(split);
        EXPECT_EQ(split->host, c.host);
        EXPECT_EQ(split->port, c.port);
        // Joining the parts must restore the input, so bracketedHost() has to put brackets around
        // "::1" but leave "localhost" bare.
        EXPECT_EQ(bracketedHost(split->host) + (c.port.empty() ? "" : ":" + c.port), c.text);
    }
}

// A colon promises a port, so "host:" is refused while "localhost" alone is fine. "host:8o" ends
// in a letter, and "[a.b/c]:80" has brackets around something that is no IPv6 literal.
TEST(HostPort, RefusesWhatCouldBeReadTwoWays) {
    // An unbracketed IPv6 literal would lose its last group to the port.
    for (const char* text : {"::1:8790", "[::1", "[::1]8790", "[::1]:", "[]:80", ":80",
                             "host:", "host:8o", "[a.b/c]:80"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(splitHostPort(text));
    }
}
