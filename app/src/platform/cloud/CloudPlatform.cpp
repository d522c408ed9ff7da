#include "platform/cloud/CloudPlatform.h"

#include "platform/ServerAddresses.h"
#include "platform/cloud/CloudRoutes.h"

namespace Tavelo {

namespace {

CloudPlatform* g_instance = nullptr;

} // namespace

QUrl CloudPlatform::defaultBaseUrl() {
    return ServerAddresses::cloudUrl();
}

CloudPlatform::CloudPlatform(QUrl baseUrl)
    : _http(std::make_unique<CloudHttp>(std::move(baseUrl)))
    , _auth(std::make_unique<CloudAuth>(*_http))
    , _documents(std::make_unique<CloudDocuments>(*_http, *_auth))
    , _files(std::make_unique<CloudFiles>(*_http, *_auth))
    , _remoteConfig(std::make_unique<CloudRemoteConfig>(*_http))
    , _analytics(std::make_unique<CloudAnalytics>(*_http, *_auth)) {
    g_instance = this;
}

CloudPlatform::~CloudPlatform() {
    // The transport goes first: its cancelled callbacks still reach live
    // clients.
    _http.reset();
    if (g_instance == this)
        g_instance = nullptr;
}

CloudPlatform& CloudPlatform::instance() {
    Q_ASSERT(g_instance);
    return *g_instance;
}

bool CloudPlatform::exists() {
    return g_instance != nullptr;
}

QString CloudPlatform::statusName(DependencyStatus status) {
    return status == DependencyStatus::Available ? QStringLiteral("Available")
                                                 : QStringLiteral("UnavailableOther");
}

void CloudPlatform::checkDependencies(std::function<void(DependencyStatus)> done) {
    _http->send(CloudHttpRequest{"GET", CloudRoutes::HEALTH},
                [done = std::move(done)](CloudResult<CloudHttpReply> reply) {
                    const bool healthy = reply.ok() && reply.value().status == 200;
                    done(healthy ? DependencyStatus::Available
                                 : DependencyStatus::UnavailableOther);
                });
}

} // namespace Tavelo
