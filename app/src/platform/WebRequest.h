#pragma once

#include "platform/Picture.h"
#include "platform/Routine.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace Tavelo {

// A web request under way, started at once and awaitable from a routine:
//
//     WebRequest request = WebRequest::post(url, body, {{"Content-Type", "application/json"}});
//     co_await request;
//     if (request.result() != WebRequest::Result::Success) Log::error(request.error());
//
// Copies share one request. Main thread only.
class WebRequest {
public:
    enum class Result {
        InProgress,
        Success,
        ConnectionError,     // no answer: refused, unreachable, timed out, aborted
        ProtocolError,       // an answer with an HTTP error status
        DataProcessingError, // an answer that could not be decoded (getPicture)
    };
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    static WebRequest post(const QUrl& url, const QByteArray& body, const Headers& headers = {});
    static WebRequest get(const QUrl& url, const Headers& headers = {});
    // GET of a PNG or JPEG picture, also from file:// addresses.
    static WebRequest getPicture(const QUrl& url);

    bool isDone() const;
    Result result() const;
    QString error() const;
    int responseCode() const; // the HTTP status; 0 without an HTTP answer
    QByteArray bytes() const;
    QString text() const; // the body as UTF-8
    const std::optional<Picture>& picture() const;
    QUrl url() const;

    // Ends the request as a DataProcessingError, its answer dropped, once the
    // answer is announced or grows larger than `maxBytes`: an answer from a
    // peer that cannot be trusted is never held whole in memory.
    void limitReplyBytes(qint64 maxBytes);
    // Stops the request; it ends as a ConnectionError "Request aborted".
    void abort();
    // Called once the request ended (at once when it has).
    void onDone(std::function<void()> callback);

    bool await_ready() const { return isDone(); }
    void await_suspend(Routine::Handle routine);
    void await_resume() const noexcept {}

    struct State;

private:
    explicit WebRequest(std::shared_ptr<State> state)
        : m_state(std::move(state)) {}
    std::shared_ptr<State> m_state;
};

} // namespace Tavelo
