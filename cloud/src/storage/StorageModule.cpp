/*
 * Registers the HTTP routes for storing, describing, deleting and downloading objects. The first
 * three authenticate the caller, check the path and then apply ownership, whereas a download is
 * admitted by the token in its link alone. Handlers leave the work to ObjectStore and translate
 * its refusals and empty results into error replies. Uploads run on the module's own pool and the
 * other routes on the shared database pool, so both pools and the store must outlive the router's
 * use of the handlers.
 */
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
    // Covers just the time until the handler returns. A download's body is pulled later, so a
    // store failure in the middle of it is past this catch and can no longer become a 503.
    return [handler = std::move(handler)](const Request& request) {
        try {
            return handler(request);
        } catch (const StorageUnavailable& unavailable) {
            logWarning("tavelo.storage", "object store failed")
                .field("route", request.route)
                .field("reason", unavailable.what());
            return errorResponse(503, "unavailable", "the object store is unavailable");
        }
    };
}

// An empty result means the path is acceptable; otherwise the reason goes to the client as a 400.
Refused pathProblem(const Request& request) {
    if (auto problem = objectPathProblem(request.param("path")))
        return ErrorReply{400, "invalid-argument", *problem};
    return std::nullopt;
}

Response otherOwnersObject() {
    return errorResponse(403, "permission-denied", "the object belongs to another user");
}

// Both remaining conflicts answer 409, so a client tells them apart by the code: already-exists
// when another write created the object first, aborted when the write lost to contention.
Response refusedWrite(const ObjectRefused& refused) {
    switch (refused.reason) {
    case ObjectRefused::Reason::OtherOwner:
        return otherOwnersObject();
    case ObjectRefused::Reason::CreatedMeanwhile:
        return errorResponse(409, "already-exists", refused.message);
    case ObjectRefused::Reason::Contended:
        break;
    }
    return errorResponse(409, "aborted", refused.message);
}

Response noSuchObject() {
    return errorResponse(404, "not-found", "no such object");
}

} // namespace

StorageModule::StorageModule(ObjectStore& objects)
    : objects_(objects) {}

void StorageModule::registerRoutes(Router& router, ModuleContext& context) {
    ObjectStore& objects = objects_;
    // Recovery runs before the first route is added, so no request can reach the store while it is
    // still being put in order.
    objects.recover();
    auto& auth = context.authenticator;
    auto& accounts = context.accounts;
    WorkerPool& pool = context.databasePool;
    // Holds its own copy of the public URL, since the handlers that copy this lambda run long
    // after registration. The download link carries the object's token, so this description must
    // go only to callers who passed the ownership check.
    auto describe = [publicUrl = context.settings.publicUrl](const StoredObject& object) {
        return ordered_json{{"path", object.path},
                            {"size", object.size},
                            {"contentType", contentTypeFor(object.path)},
                            {"downloadUrl", downloadLink(publicUrl, {object.token, object.path})}};
    };
    // The signed-in caller, once the path is known to be one an object may have.
    auto callerAt = [&auth](const Request& r) -> Outcome<Principal> {
        // Authentication comes before the path check, so a caller without a valid token gets the
        // authentication refusal even when the path is bad as well.
        Outcome<Principal> principal = auth.authenticate(r);
        if (!principal)
            return principal;
        if (Refused refused = pathProblem(r))
            return *refused;
        return principal;
    };
    // Turns a caller into a test on objects, which remove can apply to the record it finds. The
    // principal is copied into the inner lambda, and the admin lookup is made only when the caller
    // is not the owner.
    auto allowedFor = [&accounts](const Principal& principal) {
        return [&accounts, principal](const StoredObject& object) {
            return object.owner == principal.uid || accounts.isAdmin(principal.uid);
        };
    };
    const std::string one = "/v1/storage/objects/{path*}";

    addBlocking(router, uploads_, "PUT", one,
                needingBytes([&objects, callerAt, describe](const Request& r) {
                    Outcome<Principal> principal = callerAt(r);
                    if (!principal)
                        return errorResponse(principal.refusal());
                    const std::string& path = r.param("path");
                    // Refused before the bytes are written; put checks again on what it replaces.
                    auto existing = objects.find(path);
                    // Stricter than allowedFor: an admin may look at and delete others' objects
                    // but not overwrite them. A path with no object yet passes.
                    if (existing && existing->owner != principal->uid)
                        return otherOwnersObject();
                    // Only a cut body is caught here. StorageUnavailable passes through to
                    // needingBytes and becomes the 503.
                    try {
                        auto stored = objects.put(path, principal->uid, *r.bodyReader);
                        return stored ? jsonResponse(describe(*stored))
                                      : refusedWrite(stored.refusal());
                    } catch (const BodyCut& cut) {
                        // The server answers this itself (413, 400) or has nobody to
                        // answer: this reply is never sent.
                        return errorResponse(400, "bad-request", cut.what());
                    }
                }),
                RouteOptions{maxObjectBytes, true});

    addBlocking(router, pool, "GET", one,
                [&objects, callerAt, allowedFor, describe](const Request& r) {
                    Outcome<Principal> principal = callerAt(r);
                    if (!principal)
                        return errorResponse(principal.refusal());
                    auto object = objects.find(r.param("path"));
                    if (!object)
                        return noSuchObject();
                    if (!allowedFor(*principal)(*object))
                        return otherOwnersObject();
                    return jsonResponse(describe(*object));
                });

    addBlocking(router, pool, "DELETE", one, [&objects, callerAt, allowedFor](const Request& r) {
        Outcome<Principal> principal = callerAt(r);
        if (!principal)
            return errorResponse(principal.refusal());
        // The ownership test goes along with the removal instead of being made on an earlier find,
        // so this handler does not decide on a record that may since have changed. A refusal and a
        // false result differ: false means there was nothing to delete and gives 404.
        auto removed = objects.remove(r.param("path"), allowedFor(*principal));
        if (!removed)
            return refusedWrite(removed.refusal());
        return *removed ? Response::text(204, "") : noSuchObject();
    });

    addBlocking(router, pool, "GET", "/v1/storage/download/{token}/{name}",
                needingBytes([&objects](const Request& r) {
                    // An unknown link and an object whose bytes are absent both come back as null
                    // and give the same 404.
                    auto bytes = objects.download({r.param("token"), r.param("name")});
                    if (!bytes)
                        return noSuchObject();
                    Response response = Response::text(200, "", contentTypeFor(r.param("name")));
                    // The empty text only sets up the status and content type; the bytes come from
                    // this source while the reply is being sent.
                    response.source = std::move(bytes);
                    // The type is derived from the name and not from the uploaded bytes, so
                    // browsers are told not to guess another one from the content.
                    response.setHeader("X-Content-Type-Options", "nosniff");
                    // Private keeps shared caches from storing the object. A browser may go on
                    // showing its copy for up to an hour after the object is deleted or replaced.
                    response.setHeader("Cache-Control", "private, max-age=3600");
                    return response;
                }));
}

} // namespace tavelo::cloud
