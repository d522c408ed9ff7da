// Log lines are written by a thread of their own: none may be lost, torn or
// mixed with another, and an error line is out before its call returns.

#include "mureva/common/Log.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace mureva::common {
namespace {

// Sends stderr to a temporary file while it lives.
class CapturedStderr {
public:
    CapturedStderr()
        : file_(std::tmpfile())
        , saved_(dup(STDERR_FILENO)) {
        dup2(fileno(file_), STDERR_FILENO);
    }
    ~CapturedStderr() {
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        std::fclose(file_);
    }
    std::string text() const {
        std::string out;
        std::rewind(file_);
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file_))
            out.append(buffer, n);
        return out;
    }

private:
    std::FILE* file_;
    int saved_;
};

TEST(LogTest, LinesOfManyThreadsArriveWholeAndAnErrorLineBeforeItsCallReturns) {
    const LogLevel level = logLevel();
    setLogLevel(LogLevel::Info);
    constexpr int threads = 8;
    constexpr int linesEach = 2000;
    CapturedStderr captured;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([t] {
            for (int n = 0; n < linesEach; ++n)
                logInfo("test", "line")
                    .field("thread", t)
                    .field("n", n)
                    .field("pad", std::string(80, 'p'));
        });
    for (auto& writer : writers)
        writer.join();
    logError("test", "last");
    const std::string text = captured.text();
    setLogLevel(level);

    std::map<int, int> next; // per thread, the number expected next
    std::istringstream lines(text);
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("test \"line\"") == std::string::npos)
            continue; // the last line, or one of an earlier test written late
        int t = -1, n = -1;
        ASSERT_EQ(std::sscanf(line.c_str() + line.find("thread="), "thread=%d n=%d", &t, &n), 2)
            << line;
        EXPECT_EQ(line.substr(line.size() - 80), std::string(80, 'p')) << line;
        EXPECT_EQ(n, next[t]++) << "thread " << t;
        ++count;
    }
    EXPECT_EQ(count, threads * linesEach);
    EXPECT_NE(text.find("error test \"last\""), std::string::npos);
}

} // namespace
} // namespace mureva::common
