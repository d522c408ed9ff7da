// The text helper that cuts a picture address before its query.

#include "ui/LoadImageFromURL.h"

#include <gtest/gtest.h>

namespace Tavelo::Testing {
namespace {

// A delimiter at index 0 leaves the text whole, so "?x=1" does not turn into an empty text. With
// several delimiters the first one counts: "a.jpg?x=1?y" gives "a.jpg".
TEST(StrLeftOfTest, CutsBeforeTheFirstDelimiterUnlessAtTheStart) {
    struct Case {
        const char *input, *delimiter, *expected;
    };
    const Case cases[] = {{"a.jpg?x=1?y", "?", "a.jpg"},
                          {"?x=1", "?", "?x=1"},
                          {"no-delimiter", "?", "no-delimiter"},
                          {"", "?", ""},
                          {"ab::cd", "::", "ab"}};
    for (const auto& [input, delimiter, expected] : cases)
        EXPECT_EQ(LoadImageFromURL::StrLeftOf(QLatin1String(input), QLatin1String(delimiter)),
                  QLatin1String(expected))
            << input;
    // With no slash and no query there is nothing to strip, so the whole text is the name.
    EXPECT_EQ(LoadImageFromURL::GetFileNameFromURL(QStringLiteral("plainname")),
              QStringLiteral("plainname"));
}

} // namespace
} // namespace Tavelo::Testing
