/*
 * Stores, links and deletes objects on the cloud server over HTTP. Each public operation builds a
 * request under the storage route and hands it to call(), which first obtains an ID token, adds it
 * to the request and sends it through sendJson(). Token errors and server errors reach the caller
 * through the same `done`. The token callback holds `this`, so the object must outlive calls under
 * way.
 */
#include "platform/cloud/CloudFiles.h"

#include "platform/cloud/CloudRoutes.h"

namespace Tavelo {

namespace {

using nlohmann::ordered_json;

// Each segment percent-encoded, the slashes kept: the server checks the
// object name itself and never takes it as a file-system path.
QString encodedObjectPath(const QString& objectPath) {
    // "my trip/a#1.png" becomes "my%20trip/a%231.png"; encoding the whole path at once would turn
    // its slashes into "%2F".
    QStringList segments = objectPath.split(QLatin1Char('/'));
    for (QString& segment : segments)
        segment = QString::fromUtf8(QUrl::toPercentEncoding(segment));
    return segments.join(QLatin1Char('/'));
}

} // namespace

void CloudFiles::call(CloudHttpRequest request, Done<ordered_json> done) {
    m_auth.getIdToken(false, [this, request = std::move(request),
                              done = std::move(done)](CloudResult<QString> token) mutable {
        // Without a token nothing is sent, and the token's error becomes the result of the call.
        if (!token.ok()) {
            done(token.error());
            return;
        }
        request.bearer = token.value();
        sendJson(m_http, std::move(request), done);
    });
}

void CloudFiles::upload(const QString& objectPath, QByteArray bytes, QByteArray contentType,
                        Done<CloudDone> done) {
    CloudHttpRequest request{"PUT", CloudRoutes::STORAGE_OBJECTS + encodedObjectPath(objectPath),
                             std::move(bytes)};
    // The request's constructor leaves the content type at "application/json", so the object's own
    // type has to replace it here.
    request.contentType = std::move(contentType);
    call(std::move(request), [done](CloudResult<ordered_json> reply) {
        if (reply.ok())
            done(CloudDone{});
        else
            done(reply.error());
    });
}

void CloudFiles::downloadUrl(const QString& objectPath, Done<QString> done) {
    call(CloudHttpRequest{"GET", CloudRoutes::STORAGE_OBJECTS + encodedObjectPath(objectPath)},
         [done](CloudResult<ordered_json> reply) {
             if (!reply.ok()) {
                 done(reply.error());
                 return;
             }
             // jsonString() gives empty for a missing field and for one that is not a string, so
             // both end as "bad-reply".
             const QString url = jsonString(reply.value(), "downloadUrl");
             if (url.isEmpty())
                 done(CloudError{0, QStringLiteral("bad-reply"),
                                 QStringLiteral("The file storage sent no download link"), false});
             else
                 done(url);
         });
}

void CloudFiles::remove(const QString& objectPath, Done<CloudDone> done) {
    call(CloudHttpRequest{"DELETE", CloudRoutes::STORAGE_OBJECTS + encodedObjectPath(objectPath)},
         [done](CloudResult<ordered_json> reply) {
             if (reply.ok())
                 done(CloudDone{});
             else
                 done(reply.error());
         });
}

} // namespace Tavelo
