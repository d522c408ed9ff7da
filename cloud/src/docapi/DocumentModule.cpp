#include "docapi/DocumentModule.h"

#include "DocumentValues.h"
#include "auth/Accounts.h"
#include "auth/Authenticator.h"
#include "docapi/AccessRules.h"
#include "module/Blocking.h"

#include <utility>

namespace tavelo::cloud {

using namespace mureva::common;
using documents::Document;
using nlohmann::ordered_json;

namespace {

constexpr std::size_t maxQueryLimit = 1000;

ordered_json documentJson(const Document& doc) {
    return {{"id", doc.id}, {"fields", doc.fields}};
}

// The same text as documentJson(doc).dump(), from the text the store keeps.
void appendStoredJson(std::string& out, const documents::StoredDocument& doc) {
    out += R"({"id":)";
    out += ordered_json(doc.id).dump();
    out += R"(,"fields":)";
    out += doc.fieldsText;
    out += '}';
}

Response storedJsonResponse(std::string body) {
    return Response::text(200, std::move(body), "application/json");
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

// Top-level field names are what filters and orderings name, so they follow
// the same rule as those names.
const ordered_json& fieldsOf(const Request& request, ordered_json& body) {
    body = parseJsonObject(request);
    const ordered_json& fields = requireObject(body, "fields");
    for (const auto& [name, value] : fields.items())
        if (!documents::isFieldName(name))
            throw HttpError(400, "invalid-argument",
                            "field names must match [A-Za-z_][A-Za-z0-9_]{0,63}");
    return fields;
}

// Every write is decided on the document as it was read, and goes through only
// while the document is still that (DocumentStore::setIf). When another write
// came first the decision is taken again on what is stored now, except for a
// creation: the first creator owns the document and the others are told so.
constexpr int writeAttempts = 8;

template <class Attempt>
void whileContended(Attempt attempt) {
    for (int i = 0; i < writeAttempts; ++i)
        if (attempt())
            return;
    throw HttpError(409, "aborted", "the document changed during every attempt; try again");
}

[[noreturn]] void createdMeanwhile() {
    throw HttpError(409, "already-exists", "the document was created meanwhile by another request");
}

// The stored document a request names, as the caller may see it: refused when
// the caller may not read it, and a 404 when there is none.
Document readableDocument(documents::DocumentStore& store, const Caller& caller,
                          const Request& request) {
    auto stored = store.get(request.param("collection"), request.param("id"));
    AccessRules::checkRead(caller, request.param("collection"), request.param("id"), stored);
    if (!stored)
        throw HttpError(404, "not-found", "no such document");
    return std::move(*stored);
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
        auto stored = store.getStored(r.param("collection"), r.param("id"));
        AccessRules::checkStoredRead(caller, r.param("collection"), r.param("id"), stored);
        if (!stored)
            throw HttpError(404, "not-found", "no such document");
        std::string body;
        appendStoredJson(body, *stored);
        return storedJsonResponse(std::move(body));
    });

    addBlocking(router, pool, "PUT", one, [&, rules](const Request& r) {
        Caller caller = callerOf(auth.require(r), accounts);
        ordered_json body;
        const ordered_json& fields = fieldsOf(r, body);
        AccessRules::checkCollection(r.param("collection"));
        Document doc{r.param("id"), fields};
        whileContended([&] {
            auto stored = store.get(r.param("collection"), r.param("id"));
            rules.checkWrite(caller, r.param("collection"), r.param("id"), stored, fields);
            if (store.setIf(r.param("collection"), doc, stored))
                return true;
            if (!stored)
                createdMeanwhile();
            return false;
        });
        return jsonResponse(documentJson(doc));
    });

    addBlocking(router, pool, "PATCH", one, [&, rules](const Request& r) {
        Caller caller = callerOf(auth.require(r), accounts);
        ordered_json body;
        const ordered_json& fields = fieldsOf(r, body);
        AccessRules::checkCollection(r.param("collection"));
        Document result{r.param("id"), {}};
        whileContended([&] {
            const std::optional<Document> stored = readableDocument(store, caller, r);
            result.fields = stored->fields;
            for (const auto& [key, value] : fields.items())
                result.fields[key] = value;
            rules.checkWrite(caller, r.param("collection"), r.param("id"), stored, result.fields);
            return store.setIf(r.param("collection"), result, stored);
        });
        return jsonResponse(documentJson(result));
    });

    addBlocking(router, pool, "DELETE", one, [&](const Request& r) {
        Caller caller = callerOf(auth.require(r), accounts);
        AccessRules::checkCollection(r.param("collection"));
        whileContended([&] {
            const Document stored = readableDocument(store, caller, r);
            AccessRules::checkDelete(caller, r.param("collection"), stored);
            return store.removeIf(r.param("collection"), stored);
        });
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
        // A stored cursor tells where its document's values lie, so it is read
        // like that document; the page then starts from what was checked.
        if (query.startAfterId && !query.startAfterDocument) {
            auto cursor = store.get(query.collection, *query.startAfterId);
            AccessRules::checkRead(caller, query.collection, *query.startAfterId, cursor);
            if (!cursor)
                throw HttpError(404, "not-found", "no cursor document " + *query.startAfterId);
            query.startAfterDocument = std::move(cursor);
        }
        std::string page = R"({"documents":[)";
        bool first = true;
        for (const auto& doc : store.queryStored(query)) {
            if (!std::exchange(first, false))
                page += ',';
            appendStoredJson(page, doc);
        }
        page += "]}";
        return storedJsonResponse(std::move(page));
    });
}

} // namespace tavelo::cloud
