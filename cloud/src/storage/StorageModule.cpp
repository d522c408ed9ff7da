#include "storage/StorageModule.h"

#include "app/Blocking.h"
#include "auth/Accounts.h"
#include "auth/Authenticator.h"
#include "storage/DownloadLink.h"
#include "storage/ObjectPath.h"
#include "storage/ObjectStore.h"

#include <fstream>

namespace tavelo::cloud {

using namespace mureva::common;
using nlohmann::ordered_json;

namespace {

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
    auto& auth = context.authenticator;
    auto& accounts = context.accounts;
    WorkerPool& pool = context.databasePool;
    auto describe = [publicUrl = context.settings.publicUrl](const StoredObject& object) {
        return ordered_json{{"path", object.path},
                            {"size", object.size},
                            {"contentType", contentTypeFor(object.path)},
                            {"downloadUrl", downloadLink(publicUrl, {object.token, object.path})}};
    };
    auto owned = [&objects, &accounts](const Principal& principal, const std::string& path,
                                       bool adminMay) {
        auto object = objects.find(path);
        if (!object)
            throw HttpError(404, "not-found", "no such object");
        if (object->owner != principal.uid && !(adminMay && accounts.isAdmin(principal.uid)))
            throw HttpError(403, "permission-denied", "the object belongs to another user");
        return *object;
    };
    const std::string one = "/v1/storage/objects/{path*}";

    addBlocking(
        router, pool, "PUT", one,
        [&objects, &auth, describe](const Request& r) {
            Principal principal = auth.require(r);
            std::string path = validPath(r);
            auto existing = objects.find(path);
            if (existing && existing->owner != principal.uid)
                throw HttpError(403, "permission-denied", "the object belongs to another user");
            return jsonResponse(describe(objects.put(path, principal.uid, r.body)));
        },
        RouteOptions{maxObjectBytes});

    addBlocking(router, pool, "GET", one, [&auth, owned, describe](const Request& r) {
        return jsonResponse(describe(owned(auth.require(r), validPath(r), true)));
    });

    addBlocking(router, pool, "DELETE", one, [&objects, &auth, owned](const Request& r) {
        std::string path = validPath(r);
        owned(auth.require(r), path, true);
        objects.remove(path);
        return Response::text(204, "");
    });

    addBlocking(
        router, pool, "GET", "/v1/storage/download/{token}/{name}", [&objects](const Request& r) {
            auto object = objects.findByLink({r.param("token"), r.param("name")});
            if (!object)
                throw HttpError(404, "not-found", "no such object");
            std::ifstream in(objects.fileOf(object->path), std::ios::binary);
            if (!in)
                throw HttpError(404, "not-found", "no such object");
            std::string bytes((std::istreambuf_iterator<char>(in)), {});
            Response response = Response::text(200, std::move(bytes), contentTypeFor(object->path));
            response.setHeader("X-Content-Type-Options", "nosniff");
            response.setHeader("Cache-Control", "private, max-age=3600");
            return response;
        });
}

} // namespace tavelo::cloud
