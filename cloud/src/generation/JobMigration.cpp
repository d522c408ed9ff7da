// Jobs of the versions that kept them among the documents: each job a
// document of _generation_jobs, its input and result documents of
// _generation_inputs and _generation_outputs ({"json": text}).

#include "JobSql.h"

#include <nlohmann/json.hpp>

namespace tavelo::generation {

using documents::SqlParam;

namespace {

// Collection of the job documents; the other two are joined to it by document id.
constexpr const char* oldJobs = "_generation_jobs";

// Maps document id to the text in its "json" member. Documents that don't parse or lack a string
// there are left out, and the caller then stores an empty text for them.
std::map<std::string, std::string> textsOf(documents::SqlConnection& connection, const JobSql& sql,
                                           const char* collection) {
    std::map<std::string, std::string> texts;
    for (const auto& row : connection.fetch(
             sql.text("SELECT id, body FROM documents WHERE collection = ?1"), {collection})) {
        auto fields = nlohmann::json::parse(row[1], nullptr, false);
        if (fields.is_object() && fields.contains("json") && fields["json"].is_string())
            texts[row[0]] = fields["json"].get<std::string>();
    }
    return texts;
}

// to_regclass gives NULL for a name that doesn't exist, so neither query fails on a fresh
// database. PostgreSQL writes true as "t", SQLite as 1.
bool documentsTableExists(documents::SqlConnection& connection, const JobSql& sql) {
    auto rows = connection.fetch(sql.postgres ? "SELECT to_regclass('documents') IS NOT NULL"
                                              : "SELECT count(*) > 0 FROM sqlite_master WHERE"
                                                " type = 'table' AND name = 'documents'",
                                 {});
    return !rows.empty() && (rows[0][0] == "t" || rows[0][0] == "1");
}

} // namespace

// Copies each job document into the two job tables, then deletes the documents, all on the
// caller's connection and transaction. A second run finds no documents and returns 0. Inserts skip
// ids already present, yet such jobs still count as moved.
std::size_t moveDocumentJobs(documents::SqlConnection& connection, const JobSql& sql) {
    if (!documentsTableExists(connection, sql))
        return 0;
    auto inputs = textsOf(connection, sql, "_generation_inputs");
    auto outputs = textsOf(connection, sql, "_generation_outputs");
    std::size_t moved = 0;
    long long lastSeq = 0;
    for (const auto& row : connection.fetch(
             sql.text("SELECT id, body FROM documents WHERE collection = ?1"), {oldJobs})) {
        // With exceptions off, broken JSON gives a discarded value, which is not an object and is
        // skipped below.
        auto fields = nlohmann::json::parse(row[1], nullptr, false);
        if (!fields.is_object())
            continue;
        // An unknown status becomes Failed, which is final, so such a job is not queued again.
        auto status = parseStatus(fields.value("status", "")).value_or(JobStatus::Failed);
        bool relay = fields.value("route", "") == routeName(JobRoute::Relay);
        // Whatever ran them is gone: they run again, as after a restart.
        bool requeued = !isFinal(status);
        long long seq = fields.value("seq", 0LL);
        lastSeq = std::max(lastSeq, seq);
        // The pool is left empty and the deadline 0; JobStore::place can set both while the job
        // waits. A requeued job also loses its start time and, unless it came by the relay, its
        // server, since a relay job is bound to one from the start.
        connection.change(
            sql.text(std::string("INSERT INTO generation_jobs (") + jobColumns +
                     ", holder, lease_until_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, '', ?7, ?8, ?9,"
                     " ?10, ?11, ?12, 0, ?13, 0, '', 0) ON CONFLICT (id) DO NOTHING"),
            {row[0], fields.value("uid", ""),
             std::string(routeName(relay ? JobRoute::Relay : JobRoute::Jobs)),
             fields.value("client_id", ""), fields.value("endpoint", ""),
             requeued && !relay ? std::string() : fields.value("server", ""),
             fields.value("api_name", ""),
             std::string(statusName(requeued ? JobStatus::InQueue : status)), SqlParam(seq),
             SqlParam(fields.value("created_ms", 0LL)),
             SqlParam(requeued ? 0LL : fields.value("started_ms", 0LL)),
             SqlParam(fields.value("finished_ms", 0LL)), fields.value("error", "")});
        auto input = inputs.find(row[0]);
        auto output = outputs.find(row[0]);
        // A missing text is stored empty, which JobStore::payload reports as absent.
        connection.change(sql.text("INSERT INTO generation_job_payloads (id, input, output)"
                                   " VALUES (?1, ?2, ?3) ON CONFLICT (id) DO NOTHING"),
                          {row[0], input == inputs.end() ? std::string() : input->second,
                           output == outputs.end() ? std::string() : output->second});
        ++moved;
    }
    // New jobs must sort after the moved ones. With a highest moved seq of 40 and a sequence at 1,
    // it is set to 40 and nextval gives 41; GREATEST keeps it from going back. SQLite needs no
    // such step because it takes MAX(seq) + 1 from the table.
    if (sql.postgres && lastSeq > 0)
        connection.fetch(sql.text("SELECT setval('generation_job_seq', GREATEST(?1,"
                                  " (SELECT last_value FROM generation_job_seq)))"),
                         {SqlParam(lastSeq)});
    connection.change(sql.text("DELETE FROM documents WHERE collection IN (?1, ?2, ?3)"),
                      {std::string(oldJobs), std::string("_generation_inputs"),
                       std::string("_generation_outputs")});
    return moved;
}

} // namespace tavelo::generation
