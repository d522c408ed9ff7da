/*
 * Runs HTTP requests on a thread of its own and reports each outcome as a reply or a transport
 * error. send() queues the work to m_context, an object living on that thread; the network manager
 * is its child and is made there by the first request. The destructor aborts open replies on the
 * same thread, deletes the context and then joins the thread.
 */
#include "platform/cloud/CloudHttp.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>

namespace Tavelo {

namespace {

// Every request carries a token, so plain HTTP is only acceptable to this
// machine itself.
bool isSecureEnough(const QUrl& url) {
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.host() == QLatin1String("localhost"))
        return true;
    // A host name that is not a numeric address parses to a null address and is refused; no name
    // lookup is made.
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

// Set on the replies the client itself aborts at shutdown; any other abort
// is the transfer timeout.
constexpr char SHUTDOWN_PROPERTY[] = "taveloShutdown";

CloudError transportError(QNetworkReply* reply) {
    if (reply->property(SHUTDOWN_PROPERTY).toBool())
        return CloudError{0, QStringLiteral("cancelled"),
                          QStringLiteral("The request was cancelled"), true};
    return CloudError{0, QStringLiteral("unavailable"), reply->errorString(), false};
}

} // namespace

// m_secureEnough reads the member and not the parameter, which has been moved from by then, so
// m_baseUrl must stay declared before it. The context has no parent because moveToThread() refuses
// objects that have one.
CloudHttp::CloudHttp(QUrl baseUrl)
    : m_baseUrl(std::move(baseUrl))
    , m_secureEnough(isSecureEnough(m_baseUrl))
    , m_thread(std::make_unique<QThread>())
    , m_context(new QObject) {
    m_thread->setObjectName(QStringLiteral("tavelo-cloud-client"));
    m_context->moveToThread(m_thread.get());
    m_thread->start();
}

CloudHttp::~CloudHttp() {
    // Abort on the service thread (each abort finishes its reply with a
    // cancelled callback), then end the thread.
    QMetaObject::invokeMethod(
        m_context,
        [context = m_context] {
            // The search is recursive, so it finds the replies below the network manager too.
            const auto replies = context->findChildren<QNetworkReply*>();
            for (QNetworkReply* reply : replies) {
                // Set before abort(), which emits finished at once; transportError() reads the
                // property inside that signal.
                reply->setProperty(SHUTDOWN_PROPERTY, true);
                reply->abort();
            }
            delete context;
        },
        Qt::BlockingQueuedConnection);
    // The destructor must not run on the service thread: the blocking call above and this wait
    // would both wait for themselves.
    m_thread->quit();
    m_thread->wait();
}

QUrl CloudHttp::urlFor(const QString& path) const {
    QUrl url = m_baseUrl;
    QString base = url.path();
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // Tolerant mode keeps escapes a caller has already made; the default mode would encode "%20"
    // again as "%2520". A base path "/api/" with "/v1/config" gives "/api/v1/config".
    url.setPath(base + path, QUrl::TolerantMode);
    return url;
}

void CloudHttp::send(CloudHttpRequest request,
                     std::function<void(CloudResult<CloudHttpReply>)> done) {
    if (!m_secureEnough) {
        done(CloudError{0, QStringLiteral("insecure-transport"),
                        QStringLiteral("The cloud server must be reached over https"), false});
        return;
    }
    QUrl url = urlFor(request.path);
    if (!request.query.isEmpty())
        url.setQuery(request.query);
    QMetaObject::invokeMethod(
        m_context,
        [context = m_context, url, request = std::move(request), done = std::move(done)] {
            // The manager must be made and used on the thread it lives on, so it is looked up here
            // and not in the constructor.
            auto* manager = context->findChild<QNetworkAccessManager*>();
            if (!manager) {
                manager = new QNetworkAccessManager(context);
                manager->setProxy(QNetworkProxy::NoProxy);
            }
            QNetworkRequest netRequest(url);
            netRequest.setTransferTimeout(TIMEOUT_MS);
            netRequest.setRawHeader("Accept", "application/json");
            // Only a GET without a body goes out with no content type; a DELETE names one even
            // when its body is empty.
            if (!request.body.isEmpty() || request.method != "GET")
                netRequest.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
            if (!request.bearer.isEmpty())
                netRequest.setRawHeader("Authorization", "Bearer " + request.bearer.toUtf8());
            // Applied last, so an extra header replaces one of the same name set above.
            for (const auto& [name, value] : request.headers)
                netRequest.setRawHeader(name, value);
            QNetworkReply* reply =
                manager->sendCustomRequest(netRequest, request.method, request.body);
            QObject::connect(reply, &QNetworkReply::finished, context, [reply, done] {
                reply->deleteLater();
                const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                // A 404 or 500 has a status and goes on as a reply; without one there was no HTTP
                // answer to report.
                if (!status.isValid()) {
                    done(transportError(reply));
                    return;
                }
                CloudHttpReply result{status.toInt(), reply->readAll(), {}};
                // Header names differ in case between servers; lower case lets callers look up
                // "etag" or "retry-after" directly.
                for (const auto& [name, value] : reply->rawHeaderPairs())
                    result.headers.insert(name.toLower(), value);
                done(std::move(result));
            });
        },
        Qt::QueuedConnection);
}

} // namespace Tavelo
