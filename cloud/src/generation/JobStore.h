#pragma once

// Where the local job service keeps its jobs: tables of their own in the
// server's database (SQLite or PostgreSQL), which every instance serving
// that database shares. The database is the one truth about a job: whether
// it waits, who runs it, and how it ended.
//
// A job is run by whoever holds its claim: a holder's name, a claim number
// that grows with every claim, and a lease that the holder renews while it
// runs the job. A lease that runs out (its holder died or stopped) lets any
// instance claim the job again, and every write of a job's outcome names
// the claim it was made under, so a holder that lost its claim cannot land
// a result over the new holder's. A diffusion server counts as busy while
// any live claim names it, so across all instances it runs one of our jobs
// at a time; a cancelled job keeps its claim until its holder has heard the
// server's answer to the interrupt.
//
// A job's small record is apart from its input and its result, which may be
// megabytes and are read only when a holder starts the job or a poll finds
// it done; renewing a lease rewrites only the small record.
//
// Every call is synchronous and thread-safe (one connection per calling
// thread); errors are documents::DocumentError.

#include "Job.h"

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavelo::documents {
class SqlConnection;
template <class Connection>
class ConnectionPool;
} // namespace tavelo::documents

namespace tavelo::generation {

struct JobSql;

enum class Admission { Admitted, OverLimit, Known };
enum class Outcome { Landed, Cancelled, Lost };

// What a heartbeat learns of one of the holder's claims.
struct HeldClaim {
    std::string id{};
    long long claim = 0;
    JobStatus status = JobStatus::InProgress;
};

class JobStore {
public:
    // Opens the tables on the SQLite file or at the PostgreSQL URL (given:
    // the file is not used), creating them, and moves the jobs an older
    // version kept among the documents into them. Moved jobs wait with no
    // pool and no deadline until `place` gives them theirs.
    static std::unique_ptr<JobStore> open(const std::string& sqliteFile,
                                          const std::string& postgresUrl);
    ~JobStore();
    JobStore(const JobStore&) = delete;
    JobStore& operator=(const JobStore&) = delete;

    // Stores a new job with its input while its user has fewer than `limit`
    // unfinished jobs, counted in the same transaction, so instances adding
    // at once cannot pass the limit together. A relay job whose (uid,
    // client id) is already stored is not added: Known, with that job in
    // `known`. The job's seq is chosen here.
    Admission add(Job& job, const std::string& input, std::size_t limit,
                  std::optional<Job>* known = nullptr);

    std::optional<Job> find(const std::string& id);
    std::optional<Job> findRelay(const std::string& uid, const std::string& clientId);
    std::vector<Job> jobsOf(const std::string& uid);
    // The 1-based place of a waiting job among the waiting jobs of its
    // endpoint (the relay's: of its server); 0 for any other.
    long long positionOf(const Job& job);
    std::size_t unfinished();

    // Claims for `holder` the oldest waiting job of the pools `server`
    // serves, or one whose claim has lapsed, while no live claim names the
    // server; the job as claimed (IN_PROGRESS on `server`, its new claim).
    std::optional<Job> claim(const std::string& server, const std::vector<std::string>& pools,
                             const std::string& holder, long long now, long long leaseUntil);
    // Extends the leases of the jobs `ids` that `holder` still holds; those claims.
    std::vector<HeldClaim> renew(const std::string& holder, const std::vector<std::string>& ids,
                                 long long leaseUntil);
    // The outcome of a run under `job.claim`: Landed (stored, the claim
    // ended), Cancelled (the job was cancelled meanwhile: nothing stored,
    // the server released) or Lost (another holder has it: nothing changed).
    Outcome finish(const Job& job, const std::string& holder, JobStatus status,
                   const std::string& error, const std::string* output, long long now);
    // Ends a job that has not ended as CANCELLED and drops its input. The job
    // as it is afterwards (unchanged when it had ended); nullopt when unknown.
    std::optional<Job> cancel(const std::string& id, long long now);
    // What an earlier process under this holder's name left running (it is
    // certainly gone) waits again, and its cancelled jobs free their servers.
    std::size_t requeueHeldBy(const std::string& holder);
    // Ends a waiting job as FAILED or TIMED_OUT with `error`, if it still waits.
    bool endWaiting(const std::string& id, JobStatus status, const std::string& error,
                    long long now);
    std::vector<Job> waiting();
    // The waiting jobs whose deadline has come.
    std::vector<Job> overdue(long long now);
    // Gives a waiting job its pool and deadline under the current settings.
    void place(const std::string& id, const std::string& pool, long long deadlineMs);
    // Removes ended jobs whose result was kept until `endedBefore`.
    std::size_t removeEndedBefore(long long endedBefore, long long now);

    std::optional<std::string> input(const std::string& id);
    std::optional<std::string> output(const std::string& id);

private:
    using Pool = documents::ConnectionPool<documents::SqlConnection>;
    JobStore(std::unique_ptr<JobSql> sql, std::unique_ptr<Pool> pool);
    void createAndMigrate();
    // Gives the server the row that claims for it lock (PostgreSQL).
    void addServer(documents::SqlConnection& connection, const std::string& server);
    std::optional<std::string> payload(const std::string& id, const char* column);

    std::unique_ptr<JobSql> sql_;
    std::unique_ptr<Pool> pool_;
    std::mutex mutex_;
    std::set<std::string> knownServers_;
};

} // namespace tavelo::generation
