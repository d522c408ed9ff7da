/*
 * Sends HTTP requests through one shared network manager and settles each into a Result. post and
 * get create the State and connect the reply's finished signal to State::finish, which fills in
 * the outcome and then runs the callbacks; an awaiting routine is one of these. abort and the byte
 * limit act on the reply and so end in finish too. The state has no lock, so a request belongs to
 * the thread that made it.
 */
#include "platform/WebRequest.h"

#include "platform/Engine.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace Tavelo {

struct WebRequest::State {
    QUrl url;
    bool wantsPicture = false;
    QPointer<QNetworkReply> reply;
    Result result = Result::InProgress;
    QString error;
    int responseCode = 0;
    QByteArray bytes;
    std::optional<Picture> picture;
    qint64 maxBytes = -1; // the answer's limit; -1: none
    bool tooLarge = false;
    std::vector<std::function<void()>> callbacks;

    void finish(QNetworkReply* finished) {
        responseCode = finished->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        bytes = tooLarge ? QByteArray() : finished->readAll();
        // Asked first because the refusal aborts the reply, and the branches below would hide the
        // reason.
        if (tooLarge) {
            result = Result::DataProcessingError;
            error = QStringLiteral("The answer is larger than %1 bytes").arg(maxBytes);
        } else if (finished->error() == QNetworkReply::NoError) {
            result = Result::Success;
        } else if (responseCode >= 400) {
            // A 404 carries both a reply error and its code and lands here, with its body still in
            // bytes; a refused connection has no status, so responseCode is 0 and it falls through
            // to ConnectionError.
            result = Result::ProtocolError;
            error =
                QStringLiteral("HTTP/1.1 %1 %2")
                    .arg(responseCode)
                    .arg(
                        finished->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        } else {
            result = Result::ConnectionError;
            error = finished->error() == QNetworkReply::OperationCanceledError
                        ? QStringLiteral("Request aborted")
                        : finished->errorString();
        }
        if (result == Result::Success && wantsPicture) {
            picture = Picture::decode(bytes);
            if (!picture) {
                result = Result::DataProcessingError;
                error = QStringLiteral("The answer is no PNG or JPEG picture");
            }
        }
        // This runs inside the reply's own signal, so the reply cannot be deleted on the spot.
        finished->deleteLater();
        Engine::endOperation();
        // Moved out of the state first, so the functions and what they captured are released after
        // the loop, even a callback that holds this very request.
        for (auto& callback : std::exchange(callbacks, {}))
            callback();
    }
};

namespace {
QNetworkAccessManager& network() {
    static QPointer<QNetworkAccessManager> manager;
    // Made again when the application that owned the last one has gone, taking it along.
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

// A request in flight is an operation the manual clock waits for.
std::shared_ptr<WebRequest::State> newState(const QUrl& url) {
    auto state = std::make_shared<WebRequest::State>();
    state->url = url;
    Engine::beginOperation();
    return state;
}

QNetworkRequest requestFor(const QUrl& url, const WebRequest::Headers& headers) {
    QNetworkRequest request(url);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    return request;
}
} // namespace

WebRequest WebRequest::post(const QUrl& url, const QByteArray& body, const Headers& headers) {
    auto state = newState(url);
    state->reply = network().post(requestFor(url, headers), body);
    // The connection holds the state until the reply is deleted, so a request runs to its end even
    // if the WebRequest is dropped.
    QObject::connect(state->reply, &QNetworkReply::finished, state->reply,
                     [state, reply = state->reply.data()] { state->finish(reply); });
    return WebRequest(state);
}

WebRequest WebRequest::get(const QUrl& url, const Headers& headers) {
    auto state = newState(url);
    state->reply = network().get(requestFor(url, headers));
    QObject::connect(state->reply, &QNetworkReply::finished, state->reply,
                     [state, reply = state->reply.data()] { state->finish(reply); });
    return WebRequest(state);
}

WebRequest WebRequest::getPicture(const QUrl& url) {
    WebRequest request = get(url);
    // In time although the request is already sent: finished comes later, from the event loop.
    request.m_state->wantsPicture = true;
    return request;
}

bool WebRequest::isDone() const {
    return m_state->result != Result::InProgress;
}
WebRequest::Result WebRequest::result() const {
    return m_state->result;
}
QString WebRequest::error() const {
    return m_state->error;
}
int WebRequest::responseCode() const {
    return m_state->responseCode;
}
QByteArray WebRequest::bytes() const {
    return m_state->bytes;
}
QString WebRequest::text() const {
    return QString::fromUtf8(m_state->bytes);
}
const std::optional<Picture>& WebRequest::picture() const {
    return m_state->picture;
}
QUrl WebRequest::url() const {
    return m_state->url;
}

void WebRequest::limitReplyBytes(qint64 maxBytes) {
    m_state->maxBytes = maxBytes;
    QNetworkReply* reply = m_state->reply;
    if (!reply || isDone())
        return;
    // The reply stops taking bytes from the network once it holds one more
    // than the limit, so a sender faster than this thread cannot push more.
    reply->setReadBufferSize(maxBytes + 1);
    // A raw pointer is enough, as the finished connection shares the state for as long as the
    // reply lives.
    const auto refuseBeyond = [state = m_state.get()](qint64 bytes) {
        // With a limit of 1000, 1000 bytes pass and 1001 are refused. Nothing reads the reply
        // before finish, so bytesAvailable() counts the whole body so far.
        if (state->tooLarge || bytes <= state->maxBytes)
            return;
        // Set before abort, which emits finished at once, so finish already sees it.
        state->tooLarge = true;
        state->reply->abort();
    };
    // An announced length is judged before any of the body is read.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuseBeyond] {
        // Without the header this is 0, which passes, and the arriving bytes decide.
        refuseBeyond(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    // Every arrival of body bytes (download progress is reported only now
    // and then, when a fast sender may have delivered far more).
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [reply, refuseBeyond] { refuseBeyond(reply->bytesAvailable()); });
}

void WebRequest::abort() {
    if (m_state->reply && !isDone())
        m_state->reply->abort();
}

void WebRequest::onDone(std::function<void()> callback) {
    if (isDone())
        callback();
    else
        m_state->callbacks.push_back(std::move(callback));
}

// The resumer is one more callback, so the routine goes on only after finish has settled the
// result.
void WebRequest::await_suspend(Routine::Handle routine) {
    onDone(Engine::resumer(routine));
}

} // namespace Tavelo
