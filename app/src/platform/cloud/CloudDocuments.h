#pragma once

#include "platform/cloud/CloudAuth.h"

#include <QHash>
#include <QStringList>
#include <optional>
#include <vector>

namespace Tavelo {

struct CloudDocument {
    QString id;
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
};

// What anyone signed in may know of another user: the display name and the
// kind of account ("EMAIL" or "GUEST").
struct CloudUserName {
    QString username;
    QString loginProvider;
};

struct CloudQuery {
    QString collection;
    std::vector<std::pair<QString, nlohmann::ordered_json>> where; // equality filters
    std::optional<std::pair<QString, bool>> orderBy;               // field, descending
    std::optional<int> limit;
    std::optional<CloudDocument> startAfter;
};

// The document store of the cloud server. Every request carries the signed-in
// user's ID token (the server enforces who may read and write what); `done`
// runs on the service thread.
class CloudDocuments {
public:
    template <typename T>
    using Done = std::function<void(CloudResult<T>)>;

    explicit CloudDocuments(CloudHttp& http, CloudAuth& auth)
        : m_http(http)
        , m_auth(auth) {}

    // An absent document is a value without a document, not an error.
    void get(const QString& collection, const QString& id, Done<std::optional<CloudDocument>> done);
    void set(const QString& collection, const CloudDocument& document, Done<CloudDone> done);
    // Sets the given top-level fields of an existing document.
    void update(const QString& collection, const QString& id, const nlohmann::ordered_json& fields,
                Done<CloudDone> done);
    void remove(const QString& collection, const QString& id, Done<CloudDone> done);
    // Stores a new document under an id the store chooses, and gives that id.
    void add(const QString& collection, const nlohmann::ordered_json& fields, Done<QString> done);
    void query(const CloudQuery& query, Done<std::vector<CloudDocument>> done);
    // How many users like each of the artworks (every id asked for is in
    // the answer).
    void likeCounts(const QStringList& artworkIds, Done<QHash<QString, int>> done);
    // The names of those of the users that have a user document.
    void userNames(const QStringList& uids, Done<QHash<QString, CloudUserName>> done);

private:
    void call(QByteArray method, QString path, nlohmann::ordered_json body,
              Done<nlohmann::ordered_json> done);

    CloudHttp& m_http;
    CloudAuth& m_auth;
};

} // namespace Tavelo
