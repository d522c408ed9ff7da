/*
 * Builds the URLs and headers of calls to the generation back end and to a diffusion server; it
 * keeps no state and sends nothing itself.
 */
#include "generation/BackEndCalls.h"

namespace Tavelo::BackEndCalls {

QUrl backEndUrl(const QString& baseUrl, const QString& path) {
    return QUrl(baseUrl + u'/' + path);
}

QUrl pngInfoUrl(const QString& serverAddress) {
    const auto withScheme = serverAddress.contains(QLatin1String("://"))
                                ? serverAddress
                                : QStringLiteral("http://") + serverAddress;
    QUrl url(withScheme);
    if (url.port() < 0)
        url.setPort(DIFFUSION_SERVER_PORT);
    // Replaces any path the given address had.
    url.setPath(u'/' + QLatin1String(PATH_PNG_INFO));
    return url;
}

Headers requestHeaders(const QString& idToken) {
    // "Authorization" must stay last: the import's direct call to a diffusion server removes the
    // last header.
    return {
        {"Content-Type", "application/json"},
        {"Accept", " text/plain"},
        {"Authorization", "Bearer " + idToken.toUtf8()},
    };
}

} // namespace Tavelo::BackEndCalls
