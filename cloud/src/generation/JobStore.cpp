#include "JobStore.h"

#include "DocumentStore.h"

namespace tavelo::generation {

using nlohmann::ordered_json;

namespace {

constexpr const char* jobs = "_generation_jobs";
constexpr const char* inputs = "_generation_inputs";
constexpr const char* outputs = "_generation_outputs";

ordered_json fieldsOf(const Job& job) {
    return {{"uid", job.uid},
            {"route", routeName(job.route)},
            {"client_id", job.clientId},
            {"endpoint", job.endpoint},
            {"server", job.server},
            {"api_name", job.apiName},
            {"status", statusName(job.status)},
            {"seq", job.seq},
            {"created_ms", job.createdMs},
            {"started_ms", job.startedMs},
            {"finished_ms", job.finishedMs},
            {"error", job.error}};
}

std::optional<Job> jobOf(const documents::Document& doc) {
    const auto& f = doc.fields;
    auto status = parseStatus(f.value("status", ""));
    if (!status)
        return std::nullopt;
    return Job{.id = doc.id,
               .uid = f.value("uid", ""),
               .route = f.value("route", "") == routeName(JobRoute::Relay) ? JobRoute::Relay
                                                                           : JobRoute::Jobs,
               .clientId = f.value("client_id", ""),
               .endpoint = f.value("endpoint", ""),
               .server = f.value("server", ""),
               .apiName = f.value("api_name", ""),
               .status = *status,
               .seq = f.value("seq", 0LL),
               .createdMs = f.value("created_ms", 0LL),
               .startedMs = f.value("started_ms", 0LL),
               .finishedMs = f.value("finished_ms", 0LL),
               .error = f.value("error", "")};
}

std::optional<std::string> textOf(documents::DocumentStore& store, const char* collection,
                                  const std::string& id) {
    auto doc = store.get(collection, id);
    if (!doc || !doc->fields.contains("json") || !doc->fields["json"].is_string())
        return std::nullopt;
    return doc->fields["json"].get<std::string>();
}

} // namespace

JobStore::JobStore(documents::DocumentStore& store)
    : store_(store) {}

void JobStore::addQueued(const Job& job, const std::string& inputJson) {
    store_.set(inputs, {job.id, {{"json", inputJson}}});
    store_.set(jobs, {job.id, fieldsOf(job)});
}

void JobStore::saveState(const Job& job) {
    store_.set(jobs, {job.id, fieldsOf(job)});
}

void JobStore::saveFinished(const Job& job, const std::string* outputJson) {
    if (outputJson)
        store_.set(outputs, {job.id, {{"json", *outputJson}}});
    store_.set(jobs, {job.id, fieldsOf(job)});
    store_.remove(inputs, job.id);
    // A job cancelled while its result was being stored keeps no result.
    if (!outputJson && job.status != JobStatus::Completed)
        store_.remove(outputs, job.id);
}

void JobStore::remove(const std::string& id) {
    store_.remove(jobs, id);
    store_.remove(inputs, id);
    store_.remove(outputs, id);
}

std::optional<std::string> JobStore::input(const std::string& id) {
    return textOf(store_, inputs, id);
}

std::optional<std::string> JobStore::output(const std::string& id) {
    return textOf(store_, outputs, id);
}

std::vector<Job> JobStore::loadAll() {
    std::vector<Job> all;
    for (const auto& doc : store_.query({.collection = jobs, .orderBy = {{.field = "seq"}}}))
        if (auto job = jobOf(doc))
            all.push_back(std::move(*job));
    return all;
}

} // namespace tavelo::generation
