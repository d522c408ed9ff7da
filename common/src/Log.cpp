#include "mureva/common/Log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace mureva::common {
namespace {

std::atomic<int> currentLevel{int(LogLevel::Info)};
std::mutex writeMutex;

constexpr const char* levelNames[] = {"debug", "info", "warning", "error"};

bool needsQuotes(std::string_view value) {
    if (value.empty())
        return true;
    for (char c : value)
        if (c == ' ' || c == '"' || c == '=' || c == '\\' || (unsigned char)c < 0x20)
            return true;
    return false;
}

void appendValue(std::string& line, std::string_view value) {
    if (!needsQuotes(value)) {
        line += value;
        return;
    }
    line += '"';
    for (char c : value) {
        if (c == '"' || c == '\\') {
            line += '\\';
            line += c;
        } else if (c == '\n') {
            line += "\\n";
        } else if ((unsigned char)c < 0x20) {
            line += ' ';
        } else {
            line += c;
        }
    }
    line += '"';
}

void appendTimestamp(std::string& line) {
    auto now = std::chrono::system_clock::now();
    auto seconds = std::chrono::system_clock::to_time_t(now);
    auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  int(millis.count()));
    line += text;
}

} // namespace

void setLogLevel(LogLevel level) {
    currentLevel = int(level);
}
LogLevel logLevel() {
    return LogLevel(currentLevel.load());
}

bool parseLogLevel(std::string_view name, LogLevel& level) {
    for (int i = 0; i < 4; ++i)
        if (name == levelNames[i]) {
            level = LogLevel(i);
            return true;
        }
    return false;
}

LogLine::LogLine(LogLevel level, std::string_view category, std::string_view message)
    : enabled_(int(level) >= currentLevel.load(std::memory_order_relaxed)) {
    if (!enabled_)
        return;
    line_.reserve(160);
    appendTimestamp(line_);
    line_ += ' ';
    line_ += levelNames[int(level)];
    line_ += ' ';
    line_ += category;
    line_ += ' ';
    line_ += '"';
    line_ += message;
    line_ += '"';
}

LogLine::~LogLine() {
    if (!enabled_)
        return;
    line_ += '\n';
    std::lock_guard lock(writeMutex);
    std::fwrite(line_.data(), 1, line_.size(), stderr);
}

LogLine& LogLine::field(std::string_view key, std::string_view value) {
    if (enabled_) {
        line_ += ' ';
        line_ += key;
        line_ += '=';
        appendValue(line_, value);
    }
    return *this;
}

LogLine& LogLine::field(std::string_view key, long long value) {
    return enabled_ ? field(key, std::string_view(std::to_string(value))) : *this;
}

LogLine& LogLine::field(std::string_view key, double value) {
    if (!enabled_)
        return *this;
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return field(key, std::string_view(text));
}

} // namespace mureva::common
