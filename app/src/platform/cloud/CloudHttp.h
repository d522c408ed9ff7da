#pragma once

#include "platform/cloud/CloudResult.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <memory>

class QThread;
class QObject;

namespace Tavelo {

struct CloudHttpRequest {
    CloudHttpRequest(QByteArray method_, QString path_, QByteArray body_ = {}, QString bearer_ = {})
        : method(std::move(method_))
        , path(std::move(path_))
        , body(std::move(body_))
        , bearer(std::move(bearer_)) {}

    QByteArray method;
    QString path; // below the base URL, starting with "/"
    QUrlQuery query;
    QByteArray body;
    QByteArray contentType = "application/json";
    QString bearer; // ID token for the "Authorization" header; empty for none
    QList<QPair<QByteArray, QByteArray>> headers;
};

struct CloudHttpReply {
    int status = 0;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers; // names in lower case
};

// The transport of every hosted-service client: HTTP requests to the cloud
// server, sent from a service thread of its own so that replies arrive
// whatever the main thread is doing. Completion callbacks run on that service
// thread; callers bring results back to the main thread where they must.
class CloudHttp {
public:
    // Requests that take longer than this end as "unavailable".
    static constexpr int TIMEOUT_MS = 15000;

    explicit CloudHttp(QUrl baseUrl);
    ~CloudHttp(); // aborts what is still under way; those callbacks see a cancelled call
    CloudHttp(const CloudHttp&) = delete;
    CloudHttp& operator=(const CloudHttp&) = delete;

    const QUrl& baseUrl() const { return m_baseUrl; }

    // Thread-safe. `done` runs exactly once, on the service thread. Every HTTP
    // status is a reply here; only transport problems are errors.
    void send(CloudHttpRequest request, std::function<void(CloudResult<CloudHttpReply>)> done);

    // The address a path of the server has (used for download links).
    QUrl urlFor(const QString& path) const;

private:
    QUrl m_baseUrl;
    bool m_secureEnough;
    std::unique_ptr<QThread> m_thread;
    QObject* m_context; // lives on the service thread, owns the network manager
};

} // namespace Tavelo
