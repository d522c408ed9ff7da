#pragma once

#include <QString>
#include <optional>
#include <utility>

namespace Tavelo {

// Why a hosted-service call did not produce its value. `code` is the
// service's numeric error code (0 when the failure came from the transport
// or the reply could not be read); `cancelled` marks calls that were dropped
// before they finished (the client shut down), which callers report apart
// from failures.
struct CloudError {
    int code = 0;
    QString kind;    // the service's short error name, or "unavailable" / "bad-reply"
    QString message; // readable text, never containing credentials
    bool cancelled = false;

    // The full text of the error, as a failure message shows it.
    QString describe() const {
        return kind.isEmpty() ? message : kind + QStringLiteral(": ") + message;
    }
};

// The outcome of one hosted-service call: a value or a CloudError.
template <typename T>
class CloudResult {
public:
    CloudResult()
        : m_error(CloudError{0, QStringLiteral("pending"), {}, true}) {}
    CloudResult(T value)
        : m_value(std::move(value)) {}
    CloudResult(CloudError error)
        : m_error(std::move(error)) {}

    bool ok() const { return m_value.has_value(); }
    bool cancelled() const { return !ok() && m_error.cancelled; }
    const T& value() const { return *m_value; }
    const CloudError& error() const { return m_error; }

private:
    std::optional<T> m_value;
    CloudError m_error;
};

// Calls that produce no value.
struct CloudDone {};

} // namespace Tavelo
