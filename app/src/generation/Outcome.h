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
        : m_value(std::move(value)) {}

    static Outcome failure(QString message) {
        Outcome outcome;
        outcome.m_message = std::move(message);
        return outcome;
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    T& value() & { return *m_value; }
    const T& value() const& { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    T* operator->() { return &*m_value; }
    const T* operator->() const { return &*m_value; }

    // Why there is no value; empty when there is one.
    const QString& message() const { return m_message; }

private:
    Outcome() = default;

    std::optional<T> m_value;
    QString m_message;
};

} // namespace Tavelo
