#pragma once

#include <QString>
#include <optional>
#include <utility>

namespace Tavelo {

// A value, or the reason it could not be made. Readers of stored and received
// texts and the job-record generators return this, so that a bad input ends in
// a message the caller can show or log instead of an exception or a crash.
template <typename T>
class Outcome {
public:
    Outcome(T value)
        : _value(std::move(value)) {}

    static Outcome failure(QString message) {
        Outcome outcome;
        outcome._message = std::move(message);
        return outcome;
    }

    bool ok() const { return _value.has_value(); }
    explicit operator bool() const { return ok(); }

    T& value() & { return *_value; }
    const T& value() const& { return *_value; }
    T&& value() && { return std::move(*_value); }
    T* operator->() { return &*_value; }
    const T* operator->() const { return &*_value; }

    // Why there is no value; empty when there is one.
    const QString& message() const { return _message; }

private:
    Outcome() = default;

    std::optional<T> _value;
    QString _message;
};

} // namespace Tavelo
