/*
 * Builds the transport and the service clients that share it, and publishes the object through
 * g_instance. The clients keep references to the transport and some to the auth client, so
 * construction follows the member order in the header: transport, auth, then the rest.
 */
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
    : m_http(std::make_unique<CloudHttp>(std::move(baseUrl)))
    , m_auth(std::make_unique<CloudAuth>(*m_http))
    , m_documents(std::make_unique<CloudDocuments>(*m_http, *m_auth))
    , m_files(std::make_unique<CloudFiles>(*m_http, *m_auth))
    , m_remoteConfig(std::make_unique<CloudRemoteConfig>(*m_http))
    , m_analytics(std::make_unique<CloudAnalytics>(*m_http, *m_auth)) {
    g_instance = this;
}

CloudPlatform::~CloudPlatform() {
    // The transport goes first: its cancelled callbacks still reach live
    // clients.
    m_http.reset();
    // If another instance was created since, the pointer is already that one's and must stay.
    if (g_instance == this)
        g_instance = nullptr;
}

CloudPlatform& CloudPlatform::instance() {
    // Checked in debug builds only; code that may run without a platform asks exists() first.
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
    // Goes straight to the transport, so no sign-in is needed. Any status but 200 counts as
    // unavailable, even another 2xx.
    m_http->send(CloudHttpRequest{"GET", CloudRoutes::HEALTH},
                 [done = std::move(done)](CloudResult<CloudHttpReply> reply) {
                     const bool healthy = reply.ok() && reply.value().status == 200;
                     done(healthy ? DependencyStatus::Available
                                  : DependencyStatus::UnavailableOther);
                 });
}

} // namespace Tavelo
