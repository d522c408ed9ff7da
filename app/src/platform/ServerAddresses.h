#pragma once

#include <QUrl>

namespace Tavelo {

// Where the back end lives. The build compiles a default in (the CMake cache
// variable MUREVA_CLOUD_URL); the environment variable TAVELO_CLOUD_URL
// overrides it, and the command line's --cloud-url overrides both.
class ServerAddresses {
public:
    static QUrl cloudUrl();
    static void setCloudUrl(const QUrl& url);
    // The generation back end's base URL: run_runpod and run sit under it.
    static QString generationBaseUrl();
    // The self-hosted diffusion server (host or host:port): the build's
    // MUREVA_DIFFUSION_SERVER, overridden by the environment variable of
    // that name and then by setDiffusionServer.
    static QString diffusionServer();
    static void setDiffusionServer(const QString& address);
};

} // namespace Tavelo
