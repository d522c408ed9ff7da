/*
 * Runs jobs on a remote serverless service over HTTP and keeps a record of who owns each one.
 * `owners_`, guarded by `mutex_`, is what ownership checks and listings read; the document
 * collection is its lasting copy, loaded by the constructor and written on the store pool. submit
 * posts the job, stores its owner and only then replies with the id. status and cancel check
 * `owns`, forward the call and hand the status they learn to `remember`, so jobsOf lists what was
 * last learned that way and asks the service nothing.
 */
#include "RunpodJobService.h"

#include "DocumentStore.h"
#include "JobReplies.h"
#include "ServerFailure.h"
#include "WebUiPayload.h"
#include "mureva/common/JsonReader.h"
#include "mureva/common/Log.h"
#include "mureva/common/PercentEncoding.h"

namespace tavelo::generation {

using mureva::common::logError;
using nlohmann::ordered_json;

namespace {

constexpr const char* owners = "_generation_remote_jobs";
constexpr const char* category = "tavelo.generation";
// Limits one HTTP call to the service, not the job: the job's own run time is bounded by the
// executionTimeout sent in its policy.
constexpr std::chrono::milliseconds callTimeout{30'000};
// Longer than any job lives there (its queue time-to-live plus the time its
// result is kept), so an owner is never forgotten while the job can be polled.
constexpr long long ownerLifetimeMs = 48LL * 3600'000;

// Words a failed call for the app's error message. A 500 whose body is the plain text "overloaded"
// gives "the job service answered 500: overloaded"; a body that is not JSON is cut to its first
// 200 bytes.
std::string describe(const ClientReply& reply) {
    if (!reply.delivered)
        return "the job service cannot be reached: " + reply.error;
    auto read = mureva::common::readJson(reply.body);
    std::string message =
        read.accepted() ? webUiErrorMessage(read.value) : reply.body.substr(0, 200);
    return "the job service answered " + std::to_string(reply.status) +
           (message.empty() ? "" : ": " + message);
}

// Null becomes "", which stands for no error in a view, and an object is kept as its JSON text, so
// a structured error still reaches the app.
std::string textOf(const ordered_json& value) {
    if (value.is_null())
        return {};
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// The constructor reads these same keys back, so a key renamed here must be renamed there too, or
// its default is loaded instead.
ordered_json ownerFields(const std::string& uid, const std::string& endpoint, long long createdMs,
                         const std::string& status, long long endedMs, const std::string& error) {
    return {{"uid", uid},       {"endpoint", endpoint}, {"created_ms", createdMs},
            {"status", status}, {"ended_ms", endedMs},  {"error", error}};
}

// Gives 0 when the key is missing or not a number, and drops a fraction: 12.7 becomes 12.
long long numberOf(const ordered_json& body, const char* key) {
    auto found = body.find(key);
    return found != body.end() && found->is_number() ? found->get<long long>() : 0;
}

} // namespace

// Needs an apiName that sdapiJobPath knows, since the envelope dereferences its result. With
// ApiEnvelope the input is an object of "api" (method and path) and "payload"; with another
// protocol the payload itself is the input. The execution timeout goes beside the input, under
// "policy".
std::string serverlessRunBody(const JobRequest& request, const EndpointSettings& endpoint) {
    ordered_json input = request.payload;
    if (endpoint.protocol == WorkerProtocol::ApiEnvelope)
        input = {{"api", {{"method", "POST"}, {"endpoint", *sdapiJobPath(request.apiName)}}},
                 {"payload", request.payload}};
    ordered_json body = {{"input", std::move(input)},
                         {"policy", {{"executionTimeout", endpoint.executionTimeout.count()}}}};
    return body.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

RunpodJobService::RunpodJobService(const GenerationSettings& settings,
                                   documents::DocumentStore& store,
                                   mureva::common::WorkerPool& storePool, HttpClient& client,
                                   std::function<long long()> nowMs)
    : settings_(settings)
    , store_(store)
    , storePool_(storePool)
    , client_(client)
    , now_(std::move(nowMs)) {
    // No lock is needed while the object is still being built. A document that lacks a field still
    // loads: its status becomes IN_QUEUE and its ended_ms 0, which means not ended.
    for (const auto& doc : store_.query({.collection = owners}))
        owners_[doc.id] =
            Owner{doc.fields.value("uid", ""),         doc.fields.value("endpoint", ""),
                  doc.fields.value("created_ms", 0LL), doc.fields.value("status", "IN_QUEUE"),
                  doc.fields.value("ended_ms", 0LL),   doc.fields.value("error", "")};
}

// Writes the whole record, so it needs a complete Owner and not just the changed fields. Store
// errors come out as exceptions, which both callers catch on the pool thread.
void RunpodJobService::storeOwner(const std::string& id, const Owner& owner) {
    store_.set(owners, {id, ownerFields(owner.uid, owner.endpoint, owner.createdMs, owner.status,
                                        owner.endedMs, owner.error)});
}

// Updates the record in memory at once and queues the write to the store. An unknown id, an empty
// status or an unchanged pair of status and error ends it early, so an app polling a job that
// stays IN_PROGRESS causes one write, not one per poll.
void RunpodJobService::remember(const std::string& id, const std::string& status,
                                const std::string& error) {
    Owner changed;
    {
        std::lock_guard lock(mutex_);
        auto found = owners_.find(id);
        if (found == owners_.end() || status.empty() ||
            (found->second.status == status && found->second.error == error))
            return;
        found->second.status = status;
        found->second.error = error;
        auto known = parseStatus(status);
        // Set once, at the first final status seen, so it is the time we learned of the end: a job
        // that finished at 1000 but was first polled at 5000 gets 5000.
        if (known && isFinal(*known) && !found->second.endedMs)
            found->second.endedMs = now_();
        // The write works on this copy, so the store call neither holds `mutex_` nor reads a map
        // entry that may be erased meanwhile.
        changed = found->second;
    }
    storePool_.submit([this, id, changed] {
        try {
            storeOwner(id, changed);
        } catch (const std::exception& failure) {
            logError(category, "job status not stored").field("error", failure.what());
        }
    });
}

std::vector<ListedJob> RunpodJobService::jobsOf(const std::string& uid) {
    long long now = now_();
    std::lock_guard lock(mutex_);
    std::vector<ListedJob> list;
    // An endedMs of 0 marks an unfinished job, which is not hidden by age. With a resultTtl of
    // 500, a job ended at 1000 is listed up to 1499 and hidden from 1500, though its entry stays
    // in the map until forgetExpiredOwners drops it.
    for (const auto& [id, owner] : owners_)
        if (owner.uid == uid &&
            !(owner.endedMs && owner.endedMs + settings_.resultTtl.count() <= now))
            list.push_back({.id = id,
                            .route = JobRoute::Jobs,
                            .endpoint = owner.endpoint,
                            .status = owner.status,
                            .createdMs = owner.createdMs,
                            .endedMs = owner.endedMs,
                            .error = owner.error});
    return list;
}

void RunpodJobService::call(const std::string& endpoint, std::string method,
                            const std::string& path, std::string body,
                            std::function<void(ClientReply)> done) {
    // The endpoint must be a configured one, as the lookup is dereferenced directly.
    const EndpointSettings& settings = *settings_.endpoint(endpoint);
    std::string base = settings.runpodBaseUrl;
    // Without this a base URL written with a final slash would give "//" before the endpoint name.
    if (base.ends_with('/'))
        base.pop_back();
    ClientRequest request{.method = std::move(method),
                          .url = base + "/" + endpoint + "/" + path,
                          .headers = {{"Authorization", "Bearer " + settings.apiKey},
                                      {"Content-Type", "application/json"}},
                          .body = std::move(body),
                          .timeout = callTimeout};
    client_.send(std::move(request), std::move(done));
}

// The endpoint has to match as well as the user, because it selects the URL and API key the id is
// sent with. Unknown, foreign and wrong-endpoint ids all give the same false, so the caller's 404
// does not tell them apart.
bool RunpodJobService::owns(const std::string& uid, const std::string& endpoint,
                            const std::string& id) {
    std::lock_guard lock(mutex_);
    auto found = owners_.find(id);
    return found != owners_.end() && found->second.uid == uid && found->second.endpoint == endpoint;
}

// The caller must hold `mutex_`, as submit does. It scans the map at most once an hour and goes by
// creation time: a job created at hour 0 is dropped by the first scan at hour 48 or later.
void RunpodJobService::forgetExpiredOwners(long long now) {
    if (now - lastForget_ < 3600'000)
        return;
    lastForget_ = now;
    std::vector<std::string> expired;
    for (auto it = owners_.begin(); it != owners_.end();) {
        if (it->second.createdMs + ownerLifetimeMs > now) {
            ++it;
            continue;
        }
        expired.push_back(it->first);
        // erase returns the next entry, so the iterator is advanced by hand only for entries that
        // are kept.
        it = owners_.erase(it);
    }
    // The documents are removed on the pool, so the caller's lock is not held during store calls.
    if (!expired.empty())
        storePool_.submit([this, expired = std::move(expired)] {
            for (const auto& id : expired)
                store_.remove(owners, id);
        });
}

void RunpodJobService::submit(JobRequest request, ReplyFn reply) {
    std::string runBody = serverlessRunBody(request, *settings_.endpoint(request.endpoint));
    std::string endpoint = request.endpoint;
    call(endpoint, "POST", "run", std::move(runBody),
         [this, uid = request.uid, endpoint, reply](ClientReply answer) {
             // An unusable body leaves a value that is not an object, which the check below turns
             // into a refusal; the id is read only after that check.
             ordered_json body = mureva::common::readJson(answer.body).value;
             bool accepted = answer.delivered && answer.status == 200 && body.is_object() &&
                             body.contains("id") && body["id"].is_string();
             std::string id = accepted ? body["id"].get<std::string>() : "";
             // The id becomes a document id and later part of a URL path, so an empty one, one
             // over 128 bytes or one with a slash counts as not queued.
             if (!accepted || id.empty() || id.size() > 128 || id.find('/') != std::string::npos) {
                 reply(jobRefusal(502, "the job was not queued: " + describe(answer)));
                 return;
             }
             JobView view{.id = id, .status = body.value("status", "IN_QUEUE")};
             Owner owner{.uid = uid, .endpoint = endpoint, .createdMs = now_()};
             // The owner is stored first, then entered in the map, then the app is answered. An id
             // the app has received can therefore be polled at once and is still known after a
             // restart; when the store fails, the app gets a 503 and no id.
             bool stored = storePool_.submit([this, id, owner, view, reply] {
                 try {
                     storeOwner(id, owner);
                 } catch (const std::exception& error) {
                     logError(category, "job owner not stored").field("error", error.what());
                     reply(jobRefusal(503, "the job could not be recorded; try again later"));
                     return;
                 }
                 {
                     // One lock covers the insertion and the clean-up, which requires it. The new
                     // job's creation time serves as the current time.
                     std::lock_guard lock(mutex_);
                     owners_[id] = owner;
                     forgetExpiredOwners(owner.createdMs);
                 }
                 reply(jobResponse(view));
             });
             // `stored` tells only whether the pool took the step. A step that was taken sends its
             // own reply, so answering here only on refusal keeps it to one reply per request.
             if (!stored)
                 reply(jobRefusal(503, "the server is busy; try again later"));
         });
}

void RunpodJobService::status(const std::string& uid, const std::string& endpoint,
                              const std::string& id, ReplyFn reply) {
    if (!owns(uid, endpoint, id)) {
        reply(jobRefusal(404, "no such job: it is unknown or belongs to another user", id));
        return;
    }
    call(endpoint, "GET", "status/" + mureva::common::percentEncode(id), {},
         [this, id, reply](ClientReply answer) {
             // `remember` is not called here, so the job list keeps the last status learned even
             // after the service has dropped the job.
             if (answer.delivered && answer.status == 404) {
                 reply(jobRefusal(404, "the job is unknown or its result has expired", id));
                 return;
             }
             ordered_json body = mureva::common::readJson(answer.body).value;
             if (!answer.delivered || answer.status != 200 || !body.is_object()) {
                 reply(jobRefusal(502, "the job's status cannot be read now: " + describe(answer),
                                  id));
                 return;
             }
             // A missing status becomes "", which `remember` ignores, so it cannot overwrite a
             // known one.
             JobView view{.id = id,
                          .status = textOf(body.value("status", ordered_json())),
                          .delayTime = numberOf(body, "delayTime"),
                          .executionTime = numberOf(body, "executionTime"),
                          .error = textOf(body.value("error", ordered_json()))};
             auto output = body.find("output");
             // A job that is COMPLETED but has no output is answered as such, without a result;
             // only a present output is checked for pictures below.
             if (view.status != "COMPLETED" || output == body.end() || output->is_null()) {
                 remember(id, view.status, view.error);
                 reply(jobResponse(view));
                 return;
             }
             // A worker that caught the web UI's error completes with that error as
             // its output; the app can only show it as a failure.
             if (!output->is_object() || !output->contains("images") ||
                 !(*output)["images"].is_array()) {
                 // Changed before `remember` runs, so the job list shows the same FAILED and
                 // message as this reply. An output that is not an object, such as a bare string,
                 // adds no detail to the message.
                 view.status = "FAILED";
                 std::string message = output->is_object() ? webUiErrorMessage(*output) : "";
                 view.error = "the worker returned no pictures" +
                              (message.empty() ? std::string() : ": " + message);
                 remember(id, view.status, view.error);
                 reply(jobResponse(view));
                 return;
             }
             remember(id, view.status, view.error);
             std::string text =
                 output->dump(-1, ' ', false, ordered_json::error_handler_t::replace);
             reply(jobResponse(view, &text));
         });
}

void RunpodJobService::cancel(const std::string& uid, const std::string& endpoint,
                              const std::string& id, ReplyFn reply) {
    if (!owns(uid, endpoint, id)) {
        reply(jobRefusal(404, "no such job", id));
        return;
    }
    call(endpoint, "POST", "cancel/" + mureva::common::percentEncode(id), {},
         [this, id, reply](ClientReply answer) {
             ordered_json body = mureva::common::readJson(answer.body).value;
             // Unlike in `status`, a 404 from the service gets no answer of its own here and
             // becomes a 502 like other failures.
             if (!answer.delivered || answer.status != 200 || !body.is_object()) {
                 reply(jobRefusal(502, "the job was not cancelled: " + describe(answer), id));
                 return;
             }
             std::string status = textOf(body.value("status", ordered_json()));
             // Records the status the service reports, without assuming CANCELLED. The empty error
             // clears one stored earlier, unless the status is empty too, in which case the record
             // stays as it was.
             remember(id, status, {});
             reply(jobResponse({.id = id, .status = status}));
         });
}

} // namespace tavelo::generation
