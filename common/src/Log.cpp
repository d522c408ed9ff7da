#include "mureva/common/Log.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace mureva::common {
namespace {

std::atomic<int> currentLevel{int(LogLevel::Info)};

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

void writeAll(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return; // nowhere to complain to
        text.remove_prefix(std::size_t(written));
    }
}

// Lines go to stderr from a thread of their own, so that a request never
// waits for the terminal, pipe or file behind it. A backlog beyond its bound
// makes callers wait rather than drop lines; error lines are written before
// their caller goes on, so a crash that follows still leaves them. At exit,
// and in a child forked without exec (no writer thread there), lines are
// written at once.
class LineWriter {
public:
    static LineWriter& instance() {
        // Never destroyed: lines may still come from static destructors.
        static LineWriter* writer = [] {
            auto* created = new LineWriter;
            std::atexit([] { instance().stopAtExit(); });
            pthread_atfork([] { instance().mutex_.lock(); }, [] { instance().mutex_.unlock(); },
                           [] { instance().becomeChild(); });
            return created;
        }();
        return *writer;
    }

    void write(std::string_view line, bool waitUntilWritten) {
        std::unique_lock lock(mutex_);
        if (direct_) {
            writeAll(line);
            return;
        }
        drained_.wait(lock, [this] { return pending_.size() < maxBacklogBytes; });
        const bool wasEmpty = pending_.empty();
        pending_ += line;
        queued_ += line.size();
        if (wasEmpty)
            wake_.notify_one();
        if (waitUntilWritten)
            waitForWrite(lock, queued_);
    }

private:
    static constexpr std::size_t maxBacklogBytes = 4 << 20;
    static constexpr std::chrono::milliseconds gatherTime{2};

    LineWriter() {
        std::thread([this] { run(); }).detach();
    }

    void run() {
        std::string batch;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !pending_.empty(); });
            // Lines come in bursts (one per request): gathering them for a
            // moment makes one write, and one wake of this thread, of many.
            lock.unlock();
            std::this_thread::sleep_for(gatherTime);
            lock.lock();
            batch.swap(pending_);
            const std::uint64_t end = queued_;
            lock.unlock();
            writeAll(batch);
            batch.clear();
            lock.lock();
            written_ = end;
            drained_.notify_all();
        }
    }

    // Until the bytes queued up to `end` are out; lines queued later by
    // other threads are not waited for.
    void waitForWrite(std::unique_lock<std::mutex>& lock, std::uint64_t end) {
        drained_.wait(lock, [this, end] { return written_ >= end; });
    }

    void stopAtExit() {
        std::unique_lock lock(mutex_);
        waitForWrite(lock, queued_);
        direct_ = true;
    }

    // Only the forking thread exists in the child: the writer is gone.
    void becomeChild() {
        pending_.clear();
        direct_ = true;
        mutex_.unlock();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::string pending_;
    std::uint64_t queued_ = 0;  // bytes ever queued
    std::uint64_t written_ = 0; // of those, bytes written
    bool direct_ = false;
};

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
    : enabled_(int(level) >= currentLevel.load(std::memory_order_relaxed))
    , level_(level) {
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
    LineWriter::instance().write(line_, level_ == LogLevel::Error);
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
