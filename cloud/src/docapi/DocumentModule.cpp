#include "docapi/DocumentModule.h"

#include "app/Blocking.h"
#include "auth/Accounts.h"
#include "auth/Authenticator.h"
#include "docapi/AccessRules.h"

namespace tavelo::cloud {

using namespace mureva::common;
using documents::Document;
using nlohmann::ordered_json;

namespace {

constexpr std::size_t maxQueryLimit = 1000;

ordered_json documentJson(const Document& doc) {
    return {{"id", doc.id}, {"fields", doc.fields}};
}

Caller callerOf(const Principal& principal, Accounts& accounts) {
    return {principal.uid, [&accounts, uid = principal.uid] { return accounts.isAdmin(uid); }};
}

documents::Query parseQuery(const ordered_json& body) {
    documents::Query query;
    query.collection = requireString(body, "collection");
    if (auto where = body.find("where"); where != body.end() && !where->is_null()) {
        if (!where->is_array())
            throw HttpError(400, "invalid-argument", "\"where\" must be an array");
        for (const auto& filter : *where) {
            if (!filter.is_object() || !filter.contains("value"))
                throw HttpError(400, "invalid-argument",
                                "each filter needs \"field\" and \"value\"");
            query.where.push_back({requireString(filter, "field"), filter["value"]});
        }
    }
    if (auto order = body.find("orderBy"); order != body.end() && !order->is_null()) {
        if (!order->is_object())
            throw HttpError(400, "invalid-argument", "\"orderBy\" must be an object");
        auto descending = order->value("descending", ordered_json(false));
        if (!descending.is_boolean())
            throw HttpError(400, "invalid-argument", "\"orderBy.descending\" must be a boolean");
        query.orderBy = documents::OrderBy{requireString(*order, "field"), descending.get<bool>()};
    }
    if (auto limit = body.find("limit"); limit != body.end() && !limit->is_null()) {
        if (!limit->is_number_integer() || limit->get<long long>() < 1 ||
            limit->get<long long>() > (long long)maxQueryLimit)
            throw HttpError(400, "invalid-argument",
                            "\"limit\" must be an integer from 1 to " +
                                std::to_string(maxQueryLimit));
        query.limit = limit->get<std::size_t>();
    }
    if (auto after = body.find("startAfter"); after != body.end() && !after->is_null()) {
        if (!after->is_object())
            throw HttpError(400, "invalid-argument", "\"startAfter\" must be an object");
        std::string id = requireString(*after, "id");
        if (after->contains("fields"))
            query.startAfterDocument = Document{id, requireObject(*after, "fields")};
        else
            query.startAfterId = id;
    }
    return query;
}

const ordered_json& fieldsOf(const Request& request, ordered_json& body) {
    body = parseJsonObject(request);
    return requireObject(body, "fields");
}

} // namespace

DocumentModule::DocumentModule(ObjectStore& objects)
    : objects_(objects) {}

void DocumentModule::registerRoutes(Router& router, ModuleContext& context) {
    const AccessRules rules(objects_, context.settings.publicUrl);
    auto& store = context.store;
    auto& accounts = context.accounts;
    auto& auth = context.authenticator;
    WorkerPool& pool = context.databasePool;
    const std::string one = "/v1/documents/{collection}/{id}";

    addBlocking(router, pool, "GET", one, [&](const Request& r) {
        Caller caller = callerOf(auth.require(r), accounts);
        AccessRules::checkCollection(r.param("collection"));
        auto doc = store.get(r.param("collection"), r.param("id"));
        AccessRules::checkRead(caller, r.param("collection"), r.param("id"), doc);
        if (!doc)
            throw HttpError(404, "not-found", "no such document");
        return jsonResponse(documentJson(*doc));
    });

    addBlocking(router, pool, "PUT", one, [&, rules](const Request& r) {
        Caller caller = callerOf(auth.require(r), accounts);
        ordered_json body;
        const ordered_json& fields = fieldsOf(r, body);
        AccessRules::checkCollection(r.param("collection"));
        auto stored = store.get(r.param("collection"), r.param("id"));
        rules.checkWrite(caller, r.param("collection"), r.param("id"), stored, fields);
        Document doc{r.param("id"), fields};
        store.set(r.param("collection"), doc);
        return jsonResponse(documentJson(doc));
    });

    addBlocking(router, pool, "PATCH", one, [&, rules](const Request& r) {
        Caller caller = callerOf(auth.require(r), accounts);
        ordered_json body;
        const ordered_json& fields = fieldsOf(r, body);
        AccessRules::checkCollection(r.param("collection"));
        auto stored = store.get(r.param("collection"), r.param("id"));
        AccessRules::checkRead(caller, r.param("collection"), r.param("id"), stored);
        if (!stored)
            throw HttpError(404, "not-found", "no such document");
        ordered_json result = stored->fields;
        for (const auto& [key, value] : fields.items())
            result[key] = value;
        rules.checkWrite(caller, r.param("collection"), r.param("id"), stored, result);
        if (!store.update(r.param("collection"), r.param("id"), fields))
            throw HttpError(404, "not-found", "no such document");
        return jsonResponse(documentJson({r.param("id"), result}));
    });

    addBlocking(router, pool, "DELETE", one, [&](const Request& r) {
        Caller caller = callerOf(auth.require(r), accounts);
        AccessRules::checkCollection(r.param("collection"));
        auto stored = store.get(r.param("collection"), r.param("id"));
        AccessRules::checkRead(caller, r.param("collection"), r.param("id"), stored);
        if (!stored)
            throw HttpError(404, "not-found", "no such document");
        AccessRules::checkDelete(caller, r.param("collection"), *stored);
        store.remove(r.param("collection"), r.param("id"));
        return Response::text(204, "");
    });

    addBlocking(router, pool, "POST", "/v1/documents/{collection}", [&, rules](const Request& r) {
        Caller caller = callerOf(auth.require(r), accounts);
        ordered_json body;
        const ordered_json& fields = fieldsOf(r, body);
        if (!AccessRules::allowsGeneratedIds(r.param("collection")))
            throw HttpError(403, "permission-denied",
                            "documents of \"" + r.param("collection") + "\" need a chosen id");
        rules.checkWrite(caller, r.param("collection"), "", std::nullopt, fields);
        std::string id = store.add(r.param("collection"), fields);
        return jsonResponse(documentJson({id, fields}), 201);
    });

    addBlocking(router, pool, "POST", "/v1/query", [&](const Request& r) {
        Caller caller = callerOf(auth.require(r), accounts);
        documents::Query query = parseQuery(parseJsonObject(r));
        AccessRules::checkQuery(caller, query);
        ordered_json list = ordered_json::array();
        for (const auto& doc : store.query(query))
            list.push_back(documentJson(doc));
        return jsonResponse({{"documents", list}});
    });
}

} // namespace tavelo::cloud
