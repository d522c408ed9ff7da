#pragma once

// What differs between the job tables' two databases. Statements are
// written with SQLite's numbered parameters (?1); PostgreSQL gets $1.
//
// PostgreSQL serves several instances at once: claims lock the server's
// row and skip rows other claimers hold (FOR UPDATE SKIP LOCKED), and the
// per-user count is taken under a lock of that user. SQLite has one writer
// at a time (BEGIN IMMEDIATE takes the write lock first), which gives the
// same guarantees without locks of rows.

#include "Job.h"
#include "SqlConnection.h"

#include <string>

namespace tavelo::generation {

struct JobSql {
    bool postgres = false;

    std::string text(const std::string& sql) const {
        if (!postgres)
            return sql;
        std::string converted = sql;
        for (char& c : converted)
            if (c == '?')
                c = '$';
        return converted;
    }
    std::string beginWrite() const { return postgres ? "BEGIN" : "BEGIN IMMEDIATE"; }
    std::string skipLocked() const { return postgres ? " FOR UPDATE SKIP LOCKED" : ""; }
    std::string forUpdate() const { return postgres ? " FOR UPDATE" : ""; }
};

// The columns of a job's record, in the order jobOf reads them.
inline constexpr const char* jobColumns =
    "id, uid, route, client_id, endpoint, server, pool, api_name, status, seq, created_ms,"
    " started_ms, finished_ms, deadline_ms, error, claim";

Job jobOf(const documents::SqlConnection::Rows::value_type& row);

// Inside the schema's transaction: moves the jobs an older version kept as
// documents (collections _generation_jobs, _generation_inputs and
// _generation_outputs) into the job tables, and removes those documents.
// Jobs that were running wait again.
std::size_t moveDocumentJobs(documents::SqlConnection& connection, const JobSql& sql);

} // namespace tavelo::generation
