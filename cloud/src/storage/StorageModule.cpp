#include "storage/StorageModule.h"

#include "auth/Accounts.h"
#include "auth/Authenticator.h"
#include "module/Blocking.h"
#include "mureva/common/Log.h"
#include "storage/DownloadLink.h"
#include "storage/ObjectBytes.h"
#include "storage/ObjectPath.h"
#include "storage/ObjectStore.h"

namespace tavelo::cloud {

using namespace mureva::common;
using nlohmann::ordered_json;

namespace {

// The routes that reach the objects' bytes answer 503 while their store is
// down, so an upload is never acknowledged unless its bytes were stored.
std::function<Response(const Request&)>
needingBytes(std::function<Response(const Request&)> handler) {
    return [handler = std::move(handler)](const Request& request) {
        try {
            return handler(request);
        } catch (const StorageUnavailable& unavailable) {
            logWarning("tavelo.storage", "object store failed")
                .field("route", request.route)
                .field("reason", unavailable.what());
            throw HttpError(503, "unavailable", "the object store is unavailable");
        }
    };
}

std::string validPath(const Request& request) {
    const std::string& path = request.param("path");
    if (auto problem = objectPathProblem(path))
        throw HttpError(400, "invalid-argument", *problem);
    return path;
}

} // namespace

StorageModule::StorageModule(ObjectStore& objects)
    : objects_(objects) {}

void StorageModule::registerRoutes(Router& router, ModuleContext& context) {
    ObjectStore& objects = objects_;
    objects.recover();
    auto& auth = context.authenticator;
    auto& accounts = context.accounts;
    WorkerPool& pool = context.databasePool;
    auto describe = [publicUrl = context.settings.publicUrl](const StoredObject& object) {
        return ordered_json{{"path", object.path},
                            {"size", object.size},
                            {"contentType", contentTypeFor(object.path)},
                            {"downloadUrl", downloadLink(publicUrl, {object.token, object.path})}};
    };
    auto allowedFor = [&accounts](const Principal& principal) {
        return [&accounts, principal](const StoredObject& object) {
            if (object.owner != principal.uid && !accounts.isAdmin(principal.uid))
                throw HttpError(403, "permission-denied", "the object belongs to another user");
        };
    };
    const std::string one = "/v1/storage/objects/{path*}";

    addBlocking(
        router, uploads_, "PUT", one, needingBytes([&objects, &auth, describe](const Request& r) {
            Principal principal = auth.require(r);
            std::string path = validPath(r);
            // Refused before the bytes are written; put checks again on what it replaces.
            auto existing = objects.find(path);
            if (existing && existing->owner != principal.uid)
                throw HttpError(403, "permission-denied", "the object belongs to another user");
            try {
                return jsonResponse(describe(objects.put(path, principal.uid, *r.bodyReader)));
            } catch (const BodyCut& cut) {
                // The server answers this itself (413, 400) or has nobody to answer.
                throw HttpError(400, "bad-request", cut.what());
            } catch (const ObjectRefused& refused) {
                if (refused.reason == ObjectRefused::Reason::OtherOwner)
                    throw HttpError(403, "permission-denied", refused.what());
                throw HttpError(409,
                                refused.reason == ObjectRefused::Reason::CreatedMeanwhile
                                    ? "already-exists"
                                    : "aborted",
                                refused.what());
            }
        }),
        RouteOptions{maxObjectBytes, true});

    addBlocking(router, pool, "GET", one,
                [&objects, &auth, allowedFor, describe](const Request& r) {
                    Principal principal = auth.require(r);
                    auto object = objects.find(validPath(r));
                    if (!object)
                        throw HttpError(404, "not-found", "no such object");
                    allowedFor(principal)(*object);
                    return jsonResponse(describe(*object));
                });

    addBlocking(router, pool, "DELETE", one, [&objects, &auth, allowedFor](const Request& r) {
        Principal principal = auth.require(r);
        if (!objects.remove(validPath(r), allowedFor(principal)))
            throw HttpError(404, "not-found", "no such object");
        return Response::text(204, "");
    });

    addBlocking(router, pool, "GET", "/v1/storage/download/{token}/{name}",
                needingBytes([&objects](const Request& r) {
                    auto bytes = objects.download({r.param("token"), r.param("name")});
                    if (!bytes)
                        throw HttpError(404, "not-found", "no such object");
                    Response response = Response::text(200, "", contentTypeFor(r.param("name")));
                    response.source = std::move(bytes);
                    response.setHeader("X-Content-Type-Options", "nosniff");
                    response.setHeader("Cache-Control", "private, max-age=3600");
                    return response;
                }));
}

} // namespace tavelo::cloud
