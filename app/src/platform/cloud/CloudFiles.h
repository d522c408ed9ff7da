#pragma once

#include "platform/cloud/CloudAuth.h"

namespace Tavelo {

// The file storage of the cloud server: objects by path below the bucket's
// root. `done` runs on the service thread.
class CloudFiles {
public:
    template <typename T>
    using Done = std::function<void(CloudResult<T>)>;

    CloudFiles(CloudHttp& http, CloudAuth& auth)
        : m_http(http)
        , m_auth(auth) {}

    void upload(const QString& objectPath, QByteArray bytes, QByteArray contentType,
                Done<CloudDone> done);
    // A download link that works without a token and ends with the object's
    // file name.
    void downloadUrl(const QString& objectPath, Done<QString> done);
    void remove(const QString& objectPath, Done<CloudDone> done);

private:
    void call(CloudHttpRequest request, Done<nlohmann::ordered_json> done);

    CloudHttp& m_http;
    CloudAuth& m_auth;
};

} // namespace Tavelo
