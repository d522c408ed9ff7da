/*
 * Keeps the job queue in SQLite or PostgreSQL, with the large input and output texts in a table of
 * their own. A job is added, claimed for a server under a lease, renewed while it runs, then
 * finished, cancelled or put back in the queue. Holder and claim number together say who may still
 * write a result, so a late answer from an earlier claim changes nothing. Changes that take
 * several statements run in one transaction, and conditions in the UPDATEs settle races. Database
 * connections come from a pool; the mutex guards only the set of servers already recorded.
 */
#include "JobStore.h"

#include "ConnectionPool.h"
#include "DocumentStore.h"
#include "JobSql.h"
#include "PostgresConnection.h"
#include "SqliteConnection.h"

namespace tavelo::generation {

using documents::SqlConnection;
using documents::SqlParam;
using Rows = SqlConnection::Rows;

namespace {

// Must name exactly the statuses for which isFinal is false; limits, counts and the cleanup depend
// on it.
const char* const unfinishedStatuses = "('IN_QUEUE', 'IN_PROGRESS')";

// Run at each start, so every statement must tolerate what already exists; a column added here
// would not reach an existing table. An empty holder means nobody has a claim, and a non-empty
// client_id is unique per user.
const std::vector<std::string> schema = {
    "CREATE TABLE IF NOT EXISTS generation_jobs (id TEXT PRIMARY KEY, uid TEXT NOT NULL,"
    " route TEXT NOT NULL, client_id TEXT NOT NULL, endpoint TEXT NOT NULL,"
    " server TEXT NOT NULL, pool TEXT NOT NULL, api_name TEXT NOT NULL, status TEXT NOT NULL,"
    " seq BIGINT NOT NULL, created_ms BIGINT NOT NULL, started_ms BIGINT NOT NULL,"
    " finished_ms BIGINT NOT NULL, deadline_ms BIGINT NOT NULL, error TEXT NOT NULL,"
    " holder TEXT NOT NULL, claim BIGINT NOT NULL, lease_until_ms BIGINT NOT NULL)",
    // One job per id of the app's and user; the jobs of run_runpod have none.
    "CREATE UNIQUE INDEX IF NOT EXISTS generation_jobs_client ON generation_jobs"
    " (uid, client_id) WHERE client_id <> ''",
    "CREATE INDEX IF NOT EXISTS generation_jobs_queue ON generation_jobs (status, pool, seq)",
    "CREATE INDEX IF NOT EXISTS generation_jobs_uid ON generation_jobs (uid, status)",
    "CREATE INDEX IF NOT EXISTS generation_jobs_holder ON generation_jobs (holder, server)",
    "CREATE TABLE IF NOT EXISTS generation_job_payloads (id TEXT PRIMARY KEY,"
    " input TEXT NOT NULL, output TEXT NOT NULL)",
};

const std::vector<std::string> postgresSchema = {
    "CREATE SEQUENCE IF NOT EXISTS generation_job_seq",
    // A row per diffusion server, locked by whoever is claiming a job for it.
    "CREATE TABLE IF NOT EXISTS generation_servers (server TEXT PRIMARY KEY)",
};

// Instances that start at once create the tables one after the other.
constexpr const char* schemaLock = "SELECT pg_advisory_xact_lock(7283540918)";
// Adds of one user wait for each other, so each counts the others' jobs.
constexpr const char* userLock = "SELECT pg_advisory_xact_lock(728354, hashtext(?1))";

// An empty text counts as 0; one that doesn't start with a number makes stoll throw.
long long number(const std::string& text) {
    return text.empty() ? 0 : std::stoll(text);
}

// `where` may also carry ORDER BY and LIMIT, as it ends the statement. Numbered parameters still
// need JobSql::text.
std::string select(const std::string& where) {
    return std::string("SELECT ") + jobColumns + " FROM generation_jobs WHERE " + where;
}

std::optional<Job> firstJob(const Rows& rows) {
    if (rows.empty())
        return std::nullopt;
    return jobOf(rows.front());
}

} // namespace

// Reads by position, so the indexes must follow jobColumns; a column inserted in the middle there
// shifts everything after it. An unknown status becomes Failed, which is final.
Job jobOf(const Rows::value_type& row) {
    return Job{.id = row[0],
               .uid = row[1],
               .route = row[2] == routeName(JobRoute::Relay) ? JobRoute::Relay : JobRoute::Jobs,
               .clientId = row[3],
               .endpoint = row[4],
               .server = row[5],
               .pool = row[6],
               .apiName = row[7],
               .status = parseStatus(row[8]).value_or(JobStatus::Failed),
               .seq = number(row[9]),
               .createdMs = number(row[10]),
               .startedMs = number(row[11]),
               .finishedMs = number(row[12]),
               .deadlineMs = number(row[13]),
               .error = row[14],
               .claim = number(row[15])};
}

// A non-empty PostgreSQL URL decides both the SQL dialect and the kind of connection, so the two
// cannot disagree. The store is handed out only once its tables exist and the old documents are
// moved.
std::unique_ptr<JobStore> JobStore::open(const std::string& sqliteFile,
                                         const std::string& postgresUrl) {
    auto sql = std::make_unique<JobSql>();
    sql->postgres = !postgresUrl.empty();
    auto pool =
        std::make_unique<Pool>([sqliteFile, postgresUrl]() -> std::unique_ptr<SqlConnection> {
            if (!postgresUrl.empty())
                return std::make_unique<documents::PostgresConnection>(postgresUrl);
            return std::make_unique<documents::SqliteConnection>(sqliteFile);
        });
    std::unique_ptr<JobStore> store(new JobStore(std::move(sql), std::move(pool)));
    store->createAndMigrate();
    return store;
}

JobStore::JobStore(std::unique_ptr<JobSql> sql, std::unique_ptr<Pool> pool)
    : sql_(std::move(sql))
    , pool_(std::move(pool)) {}

JobStore::~JobStore() = default;

void JobStore::createAndMigrate() {
    auto connection = pool_->acquire();
    inTransaction(*connection, sql_->beginWrite(), [&] {
        // Must come before the first CREATE: the lock lasts until the transaction ends, so a
        // second instance waits here and then finds the tables made.
        if (sql_->postgres)
            connection->fetch(schemaLock, {});
        for (const auto& statement : schema)
            connection->execute(statement);
        if (sql_->postgres)
            for (const auto& statement : postgresSchema)
                connection->execute(statement);
        // Comes last because it inserts into the tables, and on PostgreSQL moves the sequence,
        // created above.
        moveDocumentJobs(*connection, *sql_);
    });
}

// Admits a job within the user's limit. The checks and inserts share one transaction, so two adds
// cannot both take the last place: PostgreSQL waits on the user's lock, SQLite on its single write
// lock. On admission the caller's job gets its seq and status; `known` is filled only when the
// user's client id is already in use.
Admission JobStore::add(Job& job, const std::string& input, std::size_t limit,
                        std::optional<Job>* known) {
    auto connection = pool_->acquire();
    return inTransaction(*connection, sql_->beginWrite(), [&] {
        if (sql_->postgres)
            connection->fetch(sql_->text(userLock), {job.uid});
        // Checked before the limit, so repeating a known id gives Known even when the user has no
        // place left. Jobs without a client id skip this.
        if (!job.clientId.empty()) {
            auto existing = firstJob(connection->fetch(
                sql_->text(select("uid = ?1 AND client_id = ?2")), {job.uid, job.clientId}));
            if (existing) {
                if (known)
                    *known = std::move(existing);
                return Admission::Known;
            }
        }
        auto count = connection->fetch(
            sql_->text(std::string("SELECT count(*) FROM generation_jobs WHERE uid = ?1 AND"
                                   " status IN ") +
                       unfinishedStatuses),
            {job.uid});
        // With a limit of 3, two unfinished jobs let a third in, and three refuse the next. Ended
        // jobs don't count, and a limit of 0 refuses every new job.
        if (static_cast<std::size_t>(number(count.at(0).at(0))) >= limit)
            return Admission::OverLimit;
        // The sequence may leave gaps when a transaction fails, which is harmless as only the
        // order matters. MAX + 1 gives no duplicates on SQLite because this transaction already
        // holds the write lock.
        auto seq = connection->fetch(sql_->postgres
                                         ? "SELECT nextval('generation_job_seq')"
                                         : "SELECT COALESCE(MAX(seq), 0) + 1 FROM generation_jobs",
                                     {});
        job.seq = number(seq.at(0).at(0));
        job.status = JobStatus::InQueue;
        connection->change(
            sql_->text(std::string("INSERT INTO generation_jobs (") + jobColumns +
                       ", holder, lease_until_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8,"
                       " 'IN_QUEUE', ?9, ?10, 0, 0, ?11, '', 0, '', 0)"),
            {job.id, job.uid, std::string(routeName(job.route)), job.clientId, job.endpoint,
             job.server, job.pool, job.apiName, SqlParam(job.seq), SqlParam(job.createdMs),
             SqlParam(job.deadlineMs)});
        connection->change(
            sql_->text(
                "INSERT INTO generation_job_payloads (id, input, output) VALUES (?1, ?2, '')"),
            {job.id, input});
        return Admission::Admitted;
    });
}

// Makes sure the server has a row that claim can lock. Without it the locking SELECT would find
// nothing, which claim takes to mean that another instance is busy with the server. SQLite has no
// such table and returns at once.
void JobStore::addServer(SqlConnection& connection, const std::string& server) {
    {
        // Held only for the lookup, not during the database call. Two threads may therefore both
        // insert the same server, which ON CONFLICT allows.
        std::lock_guard lock(mutex_);
        if (!sql_->postgres || knownServers_.contains(server))
            return;
    }
    connection.change(sql_->text("INSERT INTO generation_servers (server) VALUES (?1)"
                                 " ON CONFLICT (server) DO NOTHING"),
                      {server});
    // Remembered only after the insert went through, so a failed one is tried again at the next
    // claim.
    std::lock_guard lock(mutex_);
    knownServers_.insert(server);
}

std::optional<Job> JobStore::find(const std::string& id) {
    auto connection = pool_->acquire();
    return firstJob(connection->fetch(sql_->text(select("id = ?1")), {id}));
}

// The unique index allows one row at most for a non-empty client id. An empty one would match the
// user's jobs that have none, so it must not be passed.
std::optional<Job> JobStore::findRelay(const std::string& uid, const std::string& clientId) {
    auto connection = pool_->acquire();
    return firstJob(
        connection->fetch(sql_->text(select("uid = ?1 AND client_id = ?2")), {uid, clientId}));
}

std::vector<Job> JobStore::jobsOf(const std::string& uid) {
    auto connection = pool_->acquire();
    std::vector<Job> jobs;
    for (const auto& row :
         connection->fetch(sql_->text(select("uid = ?1 ORDER BY seq DESC")), {uid}))
        jobs.push_back(jobOf(row));
    return jobs;
}

// Counts the waiting jobs up to and including this one, among the relay jobs of its server or the
// run_runpod jobs of its endpoint. With waiting seqs 4, 7 and 9, the job with 9 is third. `job` is
// a snapshot: if it was claimed since, its own row no longer counts and the result may be 0.
long long JobStore::positionOf(const Job& job) {
    if (job.status != JobStatus::InQueue)
        return 0;
    auto connection = pool_->acquire();
    const bool relay = job.route == JobRoute::Relay;
    auto rows = connection->fetch(
        sql_->text(std::string("SELECT count(*) FROM generation_jobs WHERE status = 'IN_QUEUE'"
                               " AND route = ?1 AND ") +
                   (relay ? "server" : "endpoint") + " = ?2 AND seq <= ?3"),
        {std::string(routeName(job.route)), relay ? job.server : job.endpoint, SqlParam(job.seq)});
    return number(rows.at(0).at(0));
}

// Counts every user's jobs, and those of other instances sharing the database.
std::size_t JobStore::unfinished() {
    auto connection = pool_->acquire();
    auto rows = connection->fetch(
        std::string("SELECT count(*) FROM generation_jobs WHERE status IN ") + unfinishedStatuses,
        {});
    return static_cast<std::size_t>(number(rows.at(0).at(0)));
}

// Gives `server` the oldest job of its pools that is waiting or whose lease has run out. Returns
// nothing when there is no such job, when another instance is claiming for the server, or when the
// server is still held by a live claim.
std::optional<Job> JobStore::claim(const std::string& server, const std::vector<std::string>& pools,
                                   const std::string& holder, long long now, long long leaseUntil) {
    if (pools.empty())
        return std::nullopt;
    // ?1 is the time, so pools start at ?2: for "a" and "b" the text becomes "?2, ?3". The
    // parameter is added before its number is taken from the size.
    std::string inPools;
    std::vector<SqlParam> params{SqlParam(now)};
    for (const auto& pool : pools) {
        inPools += inPools.empty() ? "?" : ", ?";
        params.emplace_back(pool);
        inPools += std::to_string(params.size());
    }
    // A running job whose holder stopped renewing can be taken over. A lease until 1000 still
    // holds at 1000 and is over at 1001, matching the >= test on the server below. The text is
    // converted already, so it is used as it stands in both queries.
    const std::string claimable =
        sql_->text("pool IN (" + inPools +
                   ") AND (status = 'IN_QUEUE' OR (status = 'IN_PROGRESS' AND"
                   " lease_until_ms < ?1)) ORDER BY seq LIMIT 1");
    auto connection = pool_->acquire();
    // Most ticks find nothing to claim: they learn it without a write lock.
    if (connection->fetch("SELECT 1 FROM generation_jobs WHERE " + claimable, params).empty())
        return std::nullopt;
    addServer(*connection, server);
    return inTransaction(*connection, sql_->beginWrite(), [&]() -> std::optional<Job> {
        // Another instance claiming for this server now: its turn, not ours.
        if (sql_->postgres &&
            connection
                ->fetch(sql_->text("SELECT server FROM generation_servers WHERE server = ?1") +
                            sql_->skipLocked(),
                        {server})
                .empty())
            return std::nullopt;
        // Keeps a server to one job at a time. The status is left out on purpose: a cancelled job
        // still occupies its server until the holder releases it or the lease runs out.
        if (!connection
                 ->fetch(sql_->text("SELECT 1 FROM generation_jobs WHERE server = ?1 AND"
                                    " holder <> '' AND lease_until_ms >= ?2 LIMIT 1"),
                         {server, SqlParam(now)})
                 .empty())
            return std::nullopt;
        // Chosen again inside the transaction, as the job seen by the first query may be gone. On
        // PostgreSQL a job locked by another server's claimer is passed over for the next one.
        auto job = firstJob(connection->fetch(select(claimable) + sql_->skipLocked(), params));
        if (!job)
            return std::nullopt;
        job->status = JobStatus::InProgress;
        job->server = server;
        job->startedMs = now;
        // Tells this run from earlier ones. If claim 1 expires and the job is taken again as claim
        // 2, a late finish with claim 1 matches no row, even from the same holder.
        job->claim += 1;
        connection->change(
            sql_->text("UPDATE generation_jobs SET status = 'IN_PROGRESS', server = ?2,"
                       " started_ms = ?3, holder = ?4, claim = ?5, lease_until_ms = ?6"
                       " WHERE id = ?1"),
            {job->id, server, SqlParam(now), holder, SqlParam(job->claim), SqlParam(leaseUntil)});
        return job;
    });
}

// Extends the leases of the listed jobs and returns those the holder still has. An id missing from
// the result was lost or released; one that comes back as Cancelled should be interrupted.
// Cancelled jobs are renewed too, which keeps their server occupied until it has answered.
std::vector<HeldClaim> JobStore::renew(const std::string& holder,
                                       const std::vector<std::string>& ids, long long leaseUntil) {
    if (ids.empty())
        return {};
    std::vector<SqlParam> params{holder, SqlParam(leaseUntil)};
    std::string inIds;
    // Ids start at ?3, after the holder and the new lease.
    for (const auto& id : ids) {
        params.emplace_back(id);
        inIds += (inIds.empty() ? "?" : ", ?") + std::to_string(params.size());
    }
    auto connection = pool_->acquire();
    std::vector<HeldClaim> held;
    for (const auto& row : connection->fetch(
             sql_->text("UPDATE generation_jobs SET lease_until_ms = ?2 WHERE holder = ?1 AND"
                        " id IN (" +
                        inIds + ") RETURNING id, claim, status"),
             params))
        held.push_back({.id = row[0],
                        .claim = number(row[1]),
                        .status = parseStatus(row[2]).value_or(JobStatus::Failed)});
    return held;
}

// Ends a claimed run. Landed means the result was stored; Cancelled means the job was no longer in
// progress but the claim was still ours and is now released; Lost means the claim had passed on or
// been released, and nothing changed.
Outcome JobStore::finish(const Job& job, const std::string& holder, JobStatus status,
                         const std::string& error, const std::string* output, long long now) {
    auto connection = pool_->acquire();
    return inTransaction(*connection, sql_->beginWrite(), [&] {
        // ?1 to ?3 name the claim and serve both updates; the first one adds status, error and
        // time as ?4 to ?6.
        const std::vector<SqlParam> claimOf{job.id, holder, SqlParam(job.claim)};
        std::vector<SqlParam> params = claimOf;
        params.insert(params.end(), {std::string(statusName(status)), error, SqlParam(now)});
        if (connection->change(
                sql_->text("UPDATE generation_jobs SET status = ?4, error = ?5, finished_ms = ?6,"
                           " holder = '', lease_until_ms = 0 WHERE id = ?1 AND holder = ?2 AND"
                           " claim = ?3 AND status = 'IN_PROGRESS'"),
                params) == 1) {
            // The input is of no more use once the job has ended. With an output its row stays to
            // hold the result; without one the row goes.
            if (output)
                connection->change(sql_->text("UPDATE generation_job_payloads SET input = '',"
                                              " output = ?2 WHERE id = ?1"),
                                   {job.id, *output});
            else
                connection->change(sql_->text("DELETE FROM generation_job_payloads WHERE id = ?1"),
                                   {job.id});
            return Outcome::Landed;
        }
        // Cancelled meanwhile: the server has answered, so it is free again.
        return connection->change(sql_->text("UPDATE generation_jobs SET holder = '',"
                                             " lease_until_ms = 0 WHERE id = ?1 AND"
                                             " holder = ?2 AND claim = ?3"),
                                  claimOf) == 1
                   ? Outcome::Cancelled
                   : Outcome::Lost;
    });
}

// Returns nothing for an unknown id, and a job that had already ended unchanged, so the caller
// sees how it really ended. Checking whose job it is remains with the caller, as no user is
// passed.
std::optional<Job> JobStore::cancel(const std::string& id, long long now) {
    auto connection = pool_->acquire();
    return inTransaction(*connection, sql_->beginWrite(), [&]() -> std::optional<Job> {
        // The row lock keeps a finish or claim from changing the status between this read and the
        // update.
        auto job =
            firstJob(connection->fetch(sql_->text(select("id = ?1")) + sql_->forUpdate(), {id}));
        if (!job || isFinal(job->status))
            return job;
        // The claim stays: its holder interrupts the server and frees it once
        // the server has answered.
        connection->change(sql_->text("UPDATE generation_jobs SET status = 'CANCELLED',"
                                      " finished_ms = ?2 WHERE id = ?1"),
                           {id, SqlParam(now)});
        // A later finish cannot bring a result back: it stores one only while the status is
        // IN_PROGRESS.
        connection->change(sql_->text("DELETE FROM generation_job_payloads WHERE id = ?1"), {id});
        job->status = JobStatus::Cancelled;
        job->finishedMs = now;
        return job;
    });
}

// Gives up everything the holder has. Running jobs wait again with their old seq, and so return to
// their former place in the queue. The result counts these, not the cancelled jobs that are merely
// released.
std::size_t JobStore::requeueHeldBy(const std::string& holder) {
    auto connection = pool_->acquire();
    return inTransaction(*connection, sql_->beginWrite(), [&] {
        auto requeued = connection->change(
            sql_->text("UPDATE generation_jobs SET status = 'IN_QUEUE', started_ms = 0,"
                       " holder = '', lease_until_ms = 0 WHERE holder = ?1 AND"
                       " status = 'IN_PROGRESS'"),
            {holder});
        // Must follow the requeue: clearing the holder first would leave the update above nothing
        // to match. What remains here are claims on cancelled jobs.
        connection->change(sql_->text("UPDATE generation_jobs SET holder = '', lease_until_ms = 0"
                                      " WHERE holder = ?1"),
                           {holder});
        return static_cast<std::size_t>(requeued);
    });
}

// Ends a job that never started. The status test inside the UPDATE settles the race with claim: if
// the job was claimed first, no row matches, the result is false and its payload stays.
bool JobStore::endWaiting(const std::string& id, JobStatus status, const std::string& error,
                          long long now) {
    auto connection = pool_->acquire();
    return inTransaction(*connection, sql_->beginWrite(), [&] {
        if (connection->change(sql_->text("UPDATE generation_jobs SET status = ?2, error = ?3,"
                                          " finished_ms = ?4 WHERE id = ?1 AND"
                                          " status = 'IN_QUEUE'"),
                               {id, std::string(statusName(status)), error, SqlParam(now)}) != 1)
            return false;
        connection->change(sql_->text("DELETE FROM generation_job_payloads WHERE id = ?1"), {id});
        return true;
    });
}

// Oldest first, the order in which claim serves a pool.
std::vector<Job> JobStore::waiting() {
    auto connection = pool_->acquire();
    std::vector<Job> jobs;
    for (const auto& row : connection->fetch(select("status = 'IN_QUEUE' ORDER BY seq"), {}))
        jobs.push_back(jobOf(row));
    return jobs;
}

// A deadline of 0 means none. This only reads, so a listed job may be claimed before it is ended;
// the status test in endWaiting covers that.
std::vector<Job> JobStore::overdue(long long now) {
    auto connection = pool_->acquire();
    std::vector<Job> jobs;
    for (const auto& row : connection->fetch(
             sql_->text(select("status = 'IN_QUEUE' AND deadline_ms > 0 AND deadline_ms <= ?1")),
             {SqlParam(now)}))
        jobs.push_back(jobOf(row));
    return jobs;
}

// Sets where a waiting job may run and until when. A job claimed or ended in the meantime is left
// as it is, without an error.
void JobStore::place(const std::string& id, const std::string& pool, long long deadlineMs) {
    auto connection = pool_->acquire();
    connection->change(sql_->text("UPDATE generation_jobs SET pool = ?2, deadline_ms = ?3"
                                  " WHERE id = ?1 AND status = 'IN_QUEUE'"),
                       {id, pool, SqlParam(deadlineMs)});
}

// Deletes jobs that ended before the given time, with their payloads, and returns the number of
// jobs. The cheap query comes first so that a call with nothing to remove takes no write lock.
std::size_t JobStore::removeEndedBefore(long long endedBefore, long long now) {
    // A cancelled job whose holder still waits for the server's answer stays.
    const std::string ended = " FROM generation_jobs WHERE status NOT IN " +
                              std::string(unfinishedStatuses) +
                              " AND finished_ms < ?1 AND (holder = '' OR lease_until_ms < ?2)";
    auto connection = pool_->acquire();
    if (connection
            ->fetch(sql_->text("SELECT 1" + ended + " LIMIT 1"),
                    {SqlParam(endedBefore), SqlParam(now)})
            .empty())
        return 0;
    return inTransaction(*connection, sql_->beginWrite(), [&] {
        // Payloads go first, because their ids are found through the job rows that the next
        // statement deletes.
        connection->change(
            sql_->text("DELETE FROM generation_job_payloads WHERE id IN (SELECT id" + ended + ")"),
            {SqlParam(endedBefore), SqlParam(now)});
        return static_cast<std::size_t>(connection->change(sql_->text("DELETE" + ended),
                                                           {SqlParam(endedBefore), SqlParam(now)}));
    });
}

// `column` becomes part of the SQL text, so it must be a fixed column name, as both callers pass.
// An empty text counts as absent, the same as a missing row.
std::optional<std::string> JobStore::payload(const std::string& id, const char* column) {
    auto connection = pool_->acquire();
    auto rows = connection->fetch(sql_->text(std::string("SELECT ") + column +
                                             " FROM generation_job_payloads WHERE id = ?1 AND " +
                                             column + " <> ''"),
                                  {id});
    if (rows.empty())
        return std::nullopt;
    return rows.front().front();
}

// Gives nothing once the job has ended, since finish, cancel and endWaiting clear or delete the
// input.
std::optional<std::string> JobStore::input(const std::string& id) {
    return payload(id, "input");
}

// Gives nothing until finish has stored a non-empty result.
std::optional<std::string> JobStore::output(const std::string& id) {
    return payload(id, "output");
}

} // namespace tavelo::generation
