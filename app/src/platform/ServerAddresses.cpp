/*
 * Answers where the back end lives, worked out anew on each call: the value given to a setter
 * wins, then the environment variable, then the compiled default.
 */
#include "platform/ServerAddresses.h"

#include <QtGlobal>

namespace Tavelo {

namespace {

QUrl g_commandLineCloudUrl;
QString g_diffusionServer;

} // namespace

QUrl ServerAddresses::cloudUrl() {
    // An empty QUrl is not valid, so setting one gives the environment its say again.
    if (g_commandLineCloudUrl.isValid())
        return g_commandLineCloudUrl;
    const QByteArray fromEnvironment = qgetenv("TAVELO_CLOUD_URL");
    return QUrl(fromEnvironment.isEmpty() ? QStringLiteral(MUREVA_CLOUD_URL)
                                          : QString::fromUtf8(fromEnvironment));
}

void ServerAddresses::setCloudUrl(const QUrl& url) {
    g_commandLineCloudUrl = url;
}

QString ServerAddresses::generationBaseUrl() {
    // Without the strip a base path of /api/ would give /api//v1/generation.
    return cloudUrl().toString(QUrl::StripTrailingSlash) + QStringLiteral("/v1/generation");
}

QString ServerAddresses::diffusionServer() {
    if (!g_diffusionServer.isEmpty())
        return g_diffusionServer;
    // A variable set to nothing counts as unset.
    const QByteArray fromEnvironment = qgetenv("MUREVA_DIFFUSION_SERVER");
    return fromEnvironment.isEmpty() ? QStringLiteral(MUREVA_DIFFUSION_SERVER)
                                     : QString::fromUtf8(fromEnvironment);
}

void ServerAddresses::setDiffusionServer(const QString& address) {
    g_diffusionServer = address;
}

} // namespace Tavelo
