#pragma once

#include "platform/cloud/CloudAnalytics.h"
#include "platform/cloud/CloudAuth.h"
#include "platform/cloud/CloudDocuments.h"
#include "platform/cloud/CloudFiles.h"
#include "platform/cloud/CloudRemoteConfig.h"

#include <memory>

namespace Tavelo {

// The hosted platform as the app sees it: one client per service of the
// cloud server, sharing one transport. One instance per run, created by
// main.cpp (or a test fixture) and reached through instance().
class CloudPlatform {
public:
    enum class DependencyStatus { Available = 0, UnavailableOther = 1 };

    // The server the build talks to unless main.cpp is told another:
    // $TAVELO_CLOUD_URL, else the local server's default address.
    static QUrl defaultBaseUrl();

    explicit CloudPlatform(QUrl baseUrl);
    ~CloudPlatform();
    CloudPlatform(const CloudPlatform&) = delete;
    CloudPlatform& operator=(const CloudPlatform&) = delete;

    static CloudPlatform& instance();
    static bool exists();

    static QString statusName(DependencyStatus status);

    // Whether the client can work here: the server answers its health check.
    // `done` runs on the service thread.
    void checkDependencies(std::function<void(DependencyStatus)> done);

    CloudAuth& auth() { return *m_auth; }
    CloudDocuments& documents() { return *m_documents; }
    CloudFiles& files() { return *m_files; }
    CloudRemoteConfig& remoteConfig() { return *m_remoteConfig; }
    CloudAnalytics& analytics() { return *m_analytics; }
    CloudHttp& http() { return *m_http; }

private:
    std::unique_ptr<CloudHttp> m_http;
    std::unique_ptr<CloudAuth> m_auth;
    std::unique_ptr<CloudDocuments> m_documents;
    std::unique_ptr<CloudFiles> m_files;
    std::unique_ptr<CloudRemoteConfig> m_remoteConfig;
    std::unique_ptr<CloudAnalytics> m_analytics;
};

} // namespace Tavelo
