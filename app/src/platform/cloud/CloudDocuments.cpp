/*
 * Turns document operations into JSON requests to the cloud server and checks the replies before
 * they reach the caller. Each operation builds a path and body and passes them to call, which
 * fetches an ID token and sends the request. The reply then goes through withDone, which forwards
 * errors and hands a value to a lambda that checks its shape. A reply of the wrong shape becomes a
 * bad-reply error as a whole, never a partial result. No state is kept between calls.
 */
#include "platform/cloud/CloudDocuments.h"

#include "platform/cloud/CloudRoutes.h"

namespace Tavelo {

namespace {

using nlohmann::ordered_json;

// Both parts are percent-encoded, so a slash inside an id cannot start another path segment:
// collection "c" with id "a/b" ends in "c/a%2Fb". Without an id the path is that of the
// collection, which is where add posts.
QString documentPath(const QString& collection, const QString& id = {}) {
    QString path = CloudRoutes::DOCUMENTS + QString::fromUtf8(QUrl::toPercentEncoding(collection));
    if (!id.isEmpty())
        path += QLatin1Char('/') + QString::fromUtf8(QUrl::toPercentEncoding(id));
    return path;
}

// Gives nothing unless the value is an object with a non-empty id and an object under "fields".
// Callers turn that into a malformed error, so a CloudDocument from here has both.
std::optional<CloudDocument> documentFrom(const ordered_json& object) {
    if (!object.is_object())
        return std::nullopt;
    auto fields = object.find("fields");
    const QString id = jsonString(object, "id");
    if (id.isEmpty() || fields == object.end() || !fields->is_object())
        return std::nullopt;
    return CloudDocument{id, *fields};
}

// The argument completes the message: "query reply" gives "The document store sent a malformed
// query reply". The kind is the one CloudAuth uses for unusable replies.
CloudError malformed(const char* what) {
    return CloudError{0, QStringLiteral("bad-reply"),
                      QStringLiteral("The document store sent a malformed %1").arg(what), false};
}

// On success done is left to onValue, which has to call it once on each of its paths, or the
// caller waits forever. onValue runs before withDone returns, which is why the lambdas passed in
// may capture by reference; keeping one for later would leave it with dangling references.
template <typename T>
void withDone(CloudResult<ordered_json> reply, const std::function<void(CloudResult<T>)>& done,
              const std::function<void(const ordered_json&)>& onValue) {
    if (reply.ok())
        onValue(reply.value());
    else
        done(reply.error());
}

// Starts from an explicit array, so that an empty list is sent as [] and not as null.
ordered_json idArray(const QStringList& ids) {
    ordered_json array = ordered_json::array();
    for (const QString& id : ids)
        array.push_back(id.toStdString());
    return array;
}

} // namespace

// A null body means a request without content, as get and remove need. If no token can be had,
// done receives that error and no request is sent.
void CloudDocuments::call(QByteArray method, QString path, ordered_json body,
                          Done<ordered_json> done) {
    m_auth.getIdToken(false, [this, method = std::move(method), path = std::move(path),
                              body = std::move(body),
                              done = std::move(done)](CloudResult<QString> token) {
        if (!token.ok()) {
            done(token.error());
            return;
        }
        CloudHttpRequest request{method, path, body.is_null() ? QByteArray() : jsonBody(body),
                                 token.value()};
        sendJson(m_http, std::move(request), done);
    });
}

void CloudDocuments::get(const QString& collection, const QString& id,
                         Done<std::optional<CloudDocument>> done) {
    call("GET", documentPath(collection, id), nullptr, [done](CloudResult<ordered_json> reply) {
        // Has to come before withDone, which would pass not-found on as an error. Here it becomes
        // a success holding an empty optional, so callers can tell an absent document from a
        // failed request.
        if (!reply.ok() && reply.error().kind == QLatin1String("not-found")) {
            done(std::optional<CloudDocument>());
            return;
        }
        withDone<std::optional<CloudDocument>>(reply, done, [&](const ordered_json& value) {
            auto document = documentFrom(value);
            if (document)
                done(std::optional(std::move(*document)));
            else
                done(malformed("document"));
        });
    });
}

void CloudDocuments::set(const QString& collection, const CloudDocument& document,
                         Done<CloudDone> done) {
    // The id travels in the path alone and the body holds just the fields. update sends the same
    // body with PATCH, so the method is what tells the two apart.
    call("PUT", documentPath(collection, document.id), {{"fields", document.fields}},
         [done](CloudResult<ordered_json> reply) {
             withDone<CloudDone>(reply, done, [&](const ordered_json&) { done(CloudDone{}); });
         });
}

void CloudDocuments::update(const QString& collection, const QString& id,
                            const ordered_json& fields, Done<CloudDone> done) {
    call("PATCH", documentPath(collection, id), {{"fields", fields}},
         [done](CloudResult<ordered_json> reply) {
             withDone<CloudDone>(reply, done, [&](const ordered_json&) { done(CloudDone{}); });
         });
}

void CloudDocuments::remove(const QString& collection, const QString& id, Done<CloudDone> done) {
    call("DELETE", documentPath(collection, id), nullptr, [done](CloudResult<ordered_json> reply) {
        withDone<CloudDone>(reply, done, [&](const ordered_json&) { done(CloudDone{}); });
    });
}

void CloudDocuments::add(const QString& collection, const ordered_json& fields,
                         Done<QString> done) {
    call("POST", documentPath(collection), {{"fields", fields}},
         [done](CloudResult<ordered_json> reply) {
             // The id is all that is read from the reply. An empty one is refused, since the
             // caller would have no way to address the new document.
             withDone<QString>(reply, done, [&](const ordered_json& value) {
                 const QString id = jsonString(value, "id");
                 if (id.isEmpty())
                     done(malformed("reply to an added document"));
                 else
                     done(id);
             });
         });
}

// "where" is sent even when empty, while the other parts appear only if set. A query on collection
// "c" for field "owner" equal to "u1" with limit 20 becomes
// {"collection":"c","where":[{"field":"owner","value":"u1"}],"limit":20}.
void CloudDocuments::query(const CloudQuery& query, Done<std::vector<CloudDocument>> done) {
    ordered_json body = {{"collection", query.collection.toStdString()}};
    ordered_json where = ordered_json::array();
    for (const auto& [field, value] : query.where)
        where.push_back({{"field", field.toStdString()}, {"value", value}});
    body["where"] = std::move(where);
    if (query.orderBy)
        body["orderBy"] = {{"field", query.orderBy->first.toStdString()},
                           {"descending", query.orderBy->second}};
    if (query.limit)
        body["limit"] = *query.limit;
    if (query.startAfter)
        body["startAfter"] = {{"id", query.startAfter->id.toStdString()},
                              {"fields", query.startAfter->fields}};
    call("POST", CloudRoutes::QUERY, std::move(body), [done](CloudResult<ordered_json> reply) {
        withDone<std::vector<CloudDocument>>(reply, done, [&](const ordered_json& value) {
            // If the reply is no object, list is set to the end iterator, and the check below
            // stops before anything is dereferenced. likeCounts and userNames do the same.
            auto list = value.is_object() ? value.find("documents") : value.end();
            if (list == value.end() || !list->is_array()) {
                done(malformed("query reply"));
                return;
            }
            std::vector<CloudDocument> documents;
            for (const ordered_json& item : *list) {
                auto document = documentFrom(item);
                // One bad document fails the whole query, so a caller never takes a shortened list
                // for the full one. The return also keeps done from being called a second time
                // after the loop.
                if (!document) {
                    done(malformed("document in a query reply"));
                    return;
                }
                documents.push_back(std::move(*document));
            }
            done(std::move(documents));
        });
    });
}

void CloudDocuments::likeCounts(const QStringList& artworkIds, Done<QHash<QString, int>> done) {
    call("POST", CloudRoutes::LIKE_COUNTS, {{"artworkIds", idArray(artworkIds)}},
         [done](CloudResult<ordered_json> reply) {
             withDone<QHash<QString, int>>(reply, done, [&](const ordered_json& value) {
                 auto counts = value.is_object() ? value.find("counts") : value.end();
                 if (counts == value.end() || !counts->is_object()) {
                     done(malformed("like count reply"));
                     return;
                 }
                 QHash<QString, int> result;
                 for (const auto& [id, count] : counts->items()) {
                     // Only whole numbers pass: 3 is taken, while 3.0 or "3" fails the whole
                     // reply, including the counts already read.
                     if (!count.is_number_integer()) {
                         done(malformed("like count"));
                         return;
                     }
                     result.insert(QString::fromStdString(id), count.get<int>());
                 }
                 done(std::move(result));
             });
         });
}

void CloudDocuments::userNames(const QStringList& uids, Done<QHash<QString, CloudUserName>> done) {
    call("POST", CloudRoutes::USER_NAMES, {{"uids", idArray(uids)}},
         [done](CloudResult<ordered_json> reply) {
             withDone<QHash<QString, CloudUserName>>(reply, done, [&](const ordered_json& value) {
                 auto names = value.is_object() ? value.find("names") : value.end();
                 if (names == value.end() || !names->is_object()) {
                     done(malformed("user name reply"));
                     return;
                 }
                 // More lenient than the checks around it: a missing or non-string field gives an
                 // empty string. The entry {"u1":{"username":"x"}} yields the username "x" and an
                 // empty loginProvider, while an entry that is no object fails the whole reply.
                 auto text = [](const ordered_json& user, const char* key) {
                     auto field = user.find(key);
                     return field != user.end() && field->is_string()
                                ? QString::fromStdString(field->get<std::string>())
                                : QString();
                 };
                 QHash<QString, CloudUserName> result;
                 for (const auto& [uid, user] : names->items()) {
                     if (!user.is_object()) {
                         done(malformed("user name"));
                         return;
                     }
                     result.insert(QString::fromStdString(uid),
                                   {text(user, "username"), text(user, "loginProvider")});
                 }
                 done(std::move(result));
             });
         });
}

} // namespace Tavelo
