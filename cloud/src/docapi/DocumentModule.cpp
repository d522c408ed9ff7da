/*
 * Serves single documents, creation under a generated id, and queries, each handler turning a
 * request into a caller, an access check and a store call. Reads splice the store's JSON text into
 * the reply, while writes work on parsed fields. PUT, PATCH and DELETE read the document, decide
 * on it and write only if it is unchanged, inside a shared retry loop. Refusals travel as values
 * up to the handler, which turns them into the error reply. Handlers run on the database pool and
 * keep no state between requests.
 */
#include "docapi/DocumentModule.h"

#include "DocumentValues.h"
#include "auth/Accounts.h"
#include "auth/Authenticator.h"
#include "docapi/AccessRules.h"
#include "module/Blocking.h"

#include <functional>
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
    // The id goes through the JSON writer for its quotes and escapes: an id a"b comes out as
    // "a\"b". The fields below are already JSON text and would be escaped twice if treated the
    // same way.
    out += ordered_json(doc.id).dump();
    out += R"(,"fields":)";
    out += doc.fieldsText;
    out += '}';
}

Response storedJsonResponse(std::string body) {
    return Response::text(200, std::move(body), "application/json");
}

// The signed-in caller, or the 401 to reply with.
Outcome<Caller> callerOf(const Request& request, const Authenticator& auth, Accounts& accounts) {
    Outcome<Principal> principal = auth.authenticate(request);
    if (!principal)
        return principal.refusal();
    // The admin question is wrapped in a function so that accounts are consulted only by a rule
    // that needs it. The uid is copied into it because `principal` ends with this call; `accounts`
    // is held by reference and must outlive the caller object.
    return Caller{principal->uid,
                  [&accounts, uid = principal->uid] { return accounts.isAdmin(uid); }};
}

ErrorReply invalid(std::string message) {
    return {400, "invalid-argument", std::move(message)};
}

// Checks the shape of the body only; whether the fields may be named and the values compared is
// left to checkQuery and queryProblem, which the query route runs next. An optional member that is
// absent or null leaves its part of the query unset.
Outcome<documents::Query> parseQuery(const Request& request) {
    const Outcome<ordered_json> read = parseJsonObject(request);
    if (!read)
        return read.refusal();
    const ordered_json& body = *read;
    documents::Query query;
    Outcome<std::string> collection = requireString(body, "collection");
    if (!collection)
        return collection.refusal();
    query.collection = std::move(*collection);
    if (auto where = body.find("where"); where != body.end() && !where->is_null()) {
        if (!where->is_array())
            return invalid("\"where\" must be an array");
        for (const auto& filter : *where) {
            // Presence is tested, not null, because a filter on null is a real one that matches an
            // explicit null. The test must come before filter["value"] below, since reading a
            // missing key of a const JSON object is undefined.
            if (!filter.is_object() || !filter.contains("value"))
                return invalid("each filter needs \"field\" and \"value\"");
            Outcome<std::string> field = requireString(filter, "field");
            if (!field)
                return field.refusal();
            query.where.push_back({std::move(*field), filter["value"]});
        }
    }
    if (auto order = body.find("orderBy"); order != body.end() && !order->is_null()) {
        if (!order->is_object())
            return invalid("\"orderBy\" must be an object");
        // A missing "descending" means ascending, but an explicit null is found as a value and
        // fails the boolean test, unlike a null "orderBy", which counts as absent.
        auto descending = order->value("descending", ordered_json(false));
        if (!descending.is_boolean())
            return invalid("\"orderBy.descending\" must be a boolean");
        Outcome<std::string> field = requireString(*order, "field");
        if (!field)
            return field.refusal();
        query.orderBy = documents::OrderBy{std::move(*field), descending.get<bool>()};
    }
    if (auto limit = body.find("limit"); limit != body.end() && !limit->is_null()) {
        // The type test comes first because get throws on a non-number. 10 passes, while 10.0 and
        // "10" are refused. An unsigned value above the signed range, such as
        // 18446744073709551615, converts to -1 and fails the lower bound.
        if (!limit->is_number_integer() || limit->get<long long>() < 1 ||
            limit->get<long long>() > (long long)maxQueryLimit)
            return invalid("\"limit\" must be an integer from 1 to " +
                           std::to_string(maxQueryLimit));
        query.limit = limit->get<std::size_t>();
    }
    if (auto after = body.find("startAfter"); after != body.end() && !after->is_null()) {
        if (!after->is_object())
            return invalid("\"startAfter\" must be an object");
        Outcome<std::string> id = requireString(*after, "id");
        if (!id)
            return id.refusal();
        // With fields the cursor is complete and pages on even if its document is gone. With an id
        // alone, the query route must fetch the document and check that the caller may read it.
        if (after->contains("fields")) {
            auto fields = requireObject(*after, "fields");
            if (!fields)
                return fields.refusal();
            query.startAfterDocument = Document{std::move(*id), fields->get()};
        } else {
            query.startAfterId = std::move(*id);
        }
    }
    return query;
}

// The collection a request names must be one clients reach, and its id, when
// it names one, an id a document can have.
Refused addressProblem(const Request& request) {
    if (Refused refused = AccessRules::checkCollection(request.param("collection")))
        return refused;
    // The route that creates under a generated id has no id in its path, so there the collection
    // is all there is to check.
    if (!request.params.contains("id"))
        return std::nullopt;
    if (documents::Problem problem = documents::documentIdProblem(request.param("id")))
        return invalid(*problem);
    return std::nullopt;
}

// What a write sends: the signed-in caller and the document's fields, to a
// document the request's address may name. The fields' top-level names are
// what filters and orderings name, so they follow the same rule as those names.
struct DocumentWrite {
    Caller caller;
    ordered_json fields;
};

// Sign-in is checked first, so a caller without it gets the 401 whatever the body holds. A request
// with both a bad body and a bad address is told about the body.
Outcome<DocumentWrite> documentWriteOf(const Request& request, const Authenticator& auth,
                                       Accounts& accounts) {
    Outcome<Caller> caller = callerOf(request, auth, accounts);
    if (!caller)
        return caller.refusal();
    Outcome<ordered_json> body = parseJsonObject(request);
    if (!body)
        return body.refusal();
    if (auto fields = requireObject(*body, "fields"); !fields)
        return fields.refusal();
    // Moved out only after requireObject has shown that the member exists and is an object;
    // operator[] would otherwise add a null member.
    ordered_json fields = std::move((*body)["fields"]);
    // Looks at top-level names only: {"a-b": 1} is refused here, while {"meta": {"a-b": 1}} passes
    // this loop.
    for (const auto& [name, value] : fields.items())
        if (!documents::isFieldName(name))
            return invalid("field names must match [A-Za-z_][A-Za-z0-9_]{0,63}");
    if (documents::Problem problem = documents::fieldsProblem(fields))
        return invalid(*problem);
    if (Refused refused = addressProblem(request))
        return *refused;
    return DocumentWrite{std::move(*caller), std::move(fields)};
}

// Every write is decided on the document as it was read, and goes through only
// while the document is still that (DocumentStore::setIf). When another write
// came first the decision is taken again on what is stored now, except for a
// creation: the first creator owns the document and the others are told so.
// An attempt gives whether its write went through, or why it was refused.
constexpr int writeAttempts = 8;

// A refusal ends the loop at once, true ends it with success, and false means another write came
// first, so the attempt runs again without a pause. The attempt must read the document afresh each
// time, or it would keep comparing with the same outdated state. After 8 times false the reply is
// 409 "aborted".
template <class Attempt>
Refused whileContended(Attempt attempt) {
    for (int i = 0; i < writeAttempts; ++i) {
        const Outcome<bool> written = attempt();
        if (!written)
            return written.refusal();
        if (*written)
            return std::nullopt;
    }
    return ErrorReply{409, "aborted", "the document changed during every attempt; try again"};
}

ErrorReply createdMeanwhile() {
    return {409, "already-exists", "the document was created meanwhile by another request"};
}

ErrorReply noSuchDocument() {
    return {404, "not-found", "no such document"};
}

// The stored document a request names, as the caller may see it: refused when
// the caller may not read it, and a 404 when there is none.
Outcome<Document> readableDocument(documents::DocumentStore& store, const Caller& caller,
                                   const Request& request) {
    auto stored = store.get(request.param("collection"), request.param("id"));
    // The rule is asked before the missing document is reported, so a caller it refuses gets that
    // refusal and not the 404.
    if (Refused refused = AccessRules::checkRead(caller, request.param("collection"),
                                                 request.param("id"), stored))
        return *refused;
    if (!stored)
        return noSuchDocument();
    return std::move(*stored);
}

} // namespace

DocumentModule::DocumentModule(ObjectStore& objects)
    : objects_(objects) {}

// The handlers run after this function has returned. They therefore copy `rules`, a local, and
// refer to the store, accounts and authenticator behind the context, which must live as long as
// the routes do.
void DocumentModule::registerRoutes(Router& router, ModuleContext& context) {
    const AccessRules rules(objects_, context.settings.publicUrl);
    auto& store = context.store;
    auto& accounts = context.accounts;
    auto& auth = context.authenticator;
    WorkerPool& pool = context.databasePool;
    const std::string one = "/v1/documents/{collection}/{id}";

    addBlockingRead(router, pool, "GET", one, [&](const Request& r) {
        const Outcome<Caller> caller = callerOf(r, auth, accounts);
        if (!caller)
            return errorResponse(caller.refusal());
        if (Refused refused = addressProblem(r))
            return errorResponse(*refused);
        auto stored = store.getStored(r.param("collection"), r.param("id"));
        if (Refused refused =
                AccessRules::checkStoredRead(*caller, r.param("collection"), r.param("id"), stored))
            return errorResponse(*refused);
        if (!stored)
            return errorResponse(noSuchDocument());
        std::string body;
        appendStoredJson(body, *stored);
        return storedJsonResponse(std::move(body));
    });

    // Replaces the whole document: with {"a": 1, "b": 2} stored, a PUT of {"a": 3} leaves {"a":
    // 3}. The body is thus also the result that checkWrite judges.
    addBlocking(router, pool, "PUT", one, [&, rules](const Request& r) {
        const Outcome<DocumentWrite> write = documentWriteOf(r, auth, accounts);
        if (!write)
            return errorResponse(write.refusal());
        const Caller& caller = write->caller;
        const ordered_json& fields = write->fields;
        Document doc{r.param("id"), fields};
        Refused refused = whileContended([&]() -> Outcome<bool> {
            auto stored = store.get(r.param("collection"), r.param("id"));
            if (Refused denied =
                    rules.checkWrite(caller, r.param("collection"), r.param("id"), stored, fields))
                return *denied;
            if (store.setIf(r.param("collection"), doc, stored))
                return true;
            // Nothing was stored when this attempt read, so the failed write means another creator
            // won, and retrying would turn this creation into a replacement. If a document was
            // there, it was changed or removed, and false has the rules judge the new state.
            if (!stored)
                return createdMeanwhile();
            return false;
        });
        return refused ? errorResponse(*refused) : jsonResponse(documentJson(doc));
    });

    // Merges top-level fields into an existing document and never creates one; if it is deleted
    // between read and write, the next attempt ends in the 404.
    addBlocking(router, pool, "PATCH", one, [&, rules](const Request& r) {
        const Outcome<DocumentWrite> write = documentWriteOf(r, auth, accounts);
        if (!write)
            return errorResponse(write.refusal());
        const Caller& caller = write->caller;
        const ordered_json& fields = write->fields;
        Document result{r.param("id"), {}};
        Refused refused = whileContended([&]() -> Outcome<bool> {
            Outcome<Document> readable = readableDocument(store, caller, r);
            if (!readable)
                return readable.refusal();
            const std::optional<Document> stored = std::move(*readable);
            // Starts from the fields just read, so nothing merged in a failed attempt is carried
            // over. Values are replaced whole: {"b": {"c": 2}} patched with {"b": {"d": 3}} gives
            // {"b": {"d": 3}}, and a null is stored as null, not taken as a removal.
            result.fields = stored->fields;
            for (const auto& [key, value] : fields.items())
                result.fields[key] = value;
            if (Refused denied = rules.checkWrite(caller, r.param("collection"), r.param("id"),
                                                  stored, result.fields))
                return *denied;
            return store.setIf(r.param("collection"), result, stored);
        });
        return refused ? errorResponse(*refused) : jsonResponse(documentJson(result));
    });

    addBlocking(router, pool, "DELETE", one, [&](const Request& r) {
        const Outcome<Caller> caller = callerOf(r, auth, accounts);
        if (!caller)
            return errorResponse(caller.refusal());
        if (Refused refused = addressProblem(r))
            return errorResponse(*refused);
        // Needs both the right to read and the right to delete, judged again on each attempt.
        Refused refused = whileContended([&]() -> Outcome<bool> {
            const Outcome<Document> stored = readableDocument(store, *caller, r);
            if (!stored)
                return stored.refusal();
            if (Refused denied = AccessRules::checkDelete(*caller, r.param("collection"), *stored))
                return *denied;
            return store.removeIf(r.param("collection"), *stored);
        });
        return refused ? errorResponse(*refused) : Response::text(204, "");
    });

    addBlocking(router, pool, "POST", "/v1/documents/{collection}", [&, rules](const Request& r) {
        const Outcome<DocumentWrite> write = documentWriteOf(r, auth, accounts);
        if (!write)
            return errorResponse(write.refusal());
        const Caller& caller = write->caller;
        const ordered_json& fields = write->fields;
        const std::string& collection = r.param("collection");
        if (!AccessRules::allowsGeneratedIds(collection))
            return errorResponse(ErrorReply{
                403, "permission-denied", "documents of \"" + collection + "\" need a chosen id"});
        // The id is empty because the store chooses it only in add; with no earlier document to
        // compare, no retry loop is needed.
        if (Refused refused = rules.checkWrite(caller, collection, "", std::nullopt, fields))
            return errorResponse(*refused);
        std::string id = store.add(collection, fields);
        return jsonResponse(documentJson({id, fields}), 201);
    });

    addBlockingRead(router, pool, "POST", "/v1/query", [&](const Request& r) {
        const Outcome<Caller> caller = callerOf(r, auth, accounts);
        if (!caller)
            return errorResponse(caller.refusal());
        Outcome<documents::Query> parsed = parseQuery(r);
        if (!parsed)
            return errorResponse(parsed.refusal());
        documents::Query& query = *parsed;
        // Access is judged before the form of the query, so a refused caller gets that refusal
        // even when the query is also malformed.
        if (Refused refused = AccessRules::checkQuery(*caller, query))
            return errorResponse(*refused);
        if (documents::Problem problem = documents::queryProblem(query))
            return errorResponse(invalid(*problem));
        // A stored cursor tells where its document's values lie, so it is read
        // like that document; the page then starts from what was checked.
        if (query.startAfterId && !query.startAfterDocument) {
            auto cursor = store.get(query.collection, *query.startAfterId);
            if (Refused refused =
                    AccessRules::checkRead(*caller, query.collection, *query.startAfterId, cursor))
                return errorResponse(*refused);
            if (!cursor)
                return errorResponse(
                    ErrorReply{404, "not-found", "no cursor document " + *query.startAfterId});
            // Once set, this wins over startAfterId, so the store does not look the cursor up
            // again and a change in between cannot move the page's start.
            query.startAfterDocument = std::move(cursor);
        }
        std::string page = R"({"documents":[)";
        bool first = true;
        for (const auto& doc : store.queryStored(query)) {
            // `first` is true for the first document only, so commas fall between documents and an
            // empty result gives {"documents":[]}.
            if (!std::exchange(first, false))
                page += ',';
            appendStoredJson(page, doc);
        }
        page += "]}";
        return storedJsonResponse(std::move(page));
    });
}

} // namespace tavelo::cloud
