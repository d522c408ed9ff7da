#pragma once

// Structured one-line logging to stderr:
//   2025-01-31T12:00:00.123Z info tavelo.http "request" method=GET route=/healthz status=200
// Values with spaces, quotes or '=' are quoted. Never pass secrets (passwords,
// tokens, keys, request bodies) as fields: nothing here can tell them apart.

#include <string>
#include <string_view>

namespace mureva::common {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

void setLogLevel(LogLevel level);
LogLevel logLevel();
// "debug", "info", "warning", "error"; false when the name is none of them.
bool parseLogLevel(std::string_view name, LogLevel& level);

// Collects fields and hands the whole line, formatted once, to the writer
// thread when it goes out of scope; a line below the level costs a compare.
class LogLine {
public:
    LogLine(LogLevel level, std::string_view category, std::string_view message);
    ~LogLine();
    LogLine(const LogLine&) = delete;
    LogLine& operator=(const LogLine&) = delete;

    LogLine& field(std::string_view key, std::string_view value);
    LogLine& field(std::string_view key, const char* value) {
        return field(key, std::string_view(value));
    }
    LogLine& field(std::string_view key, long long value);
    LogLine& field(std::string_view key, int value) { return field(key, (long long)value); }
    LogLine& field(std::string_view key, unsigned long value) {
        return field(key, (long long)value);
    }
    LogLine& field(std::string_view key, double value);

private:
    bool enabled_;
    LogLevel level_;
    std::string line_;
};

inline LogLine logInfo(std::string_view category, std::string_view message) {
    return LogLine(LogLevel::Info, category, message);
}
inline LogLine logWarning(std::string_view category, std::string_view message) {
    return LogLine(LogLevel::Warning, category, message);
}
inline LogLine logError(std::string_view category, std::string_view message) {
    return LogLine(LogLevel::Error, category, message);
}

} // namespace mureva::common
