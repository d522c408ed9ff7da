/*
 * Runs SQL over one libpq connection and reports failures as DocumentError. fetch and change go
 * through run, which turns parameters into text, gets a server-side statement from prepared and
 * executes it; execute sends its SQL directly. Their results pass through checked, while rollback
 * bypasses it because it must not throw. The statement map has to stay in step with what the
 * server holds.
 */
#include "PostgresConnection.h"

#include "DocumentStore.h"

#include <libpq-fe.h>

namespace tavelo::documents {
namespace {

constexpr std::size_t maxPreparedStatements = 64;

// rfind at position 0 is a prefix test on the SQLSTATE class. Connection failures (08), operator
// intervention (57), exhausted resources (53), serialization failures (40001) and deadlocks
// (40P01) count as unavailable; data errors (22) are blamed on the argument.
std::string errorCode(const std::string& sqlState) {
    if (sqlState.rfind("08", 0) == 0 || sqlState.rfind("57", 0) == 0 ||
        sqlState.rfind("53", 0) == 0 || sqlState == "40001" || sqlState == "40P01")
        return "unavailable";
    if (sqlState.rfind("22", 0) == 0)
        return "invalid-argument";
    return "internal";
}

// The password texts a connection URL may hold: after "user:" in a URL's
// authority, and as a "password" parameter (URL query or key=value form).
std::vector<std::string> passwordsIn(const std::string& url) {
    std::vector<std::string> found;
    if (auto scheme = url.find("://"); scheme != std::string::npos) {
        const std::size_t start = scheme + 3;
        const std::size_t at = url.find('@', start);
        const std::size_t colon = url.find(':', start);
        // With user:pw@host/db after the scheme, the colon is at 4 and the @ at 7, so 2 characters
        // from 5 are taken: pw. A missing colon is npos and fails the first comparison; an @ after
        // the first slash is not part of the authority.
        if (at != std::string::npos && colon < at && url.find('/', start) > at)
            found.push_back(url.substr(colon + 1, at - colon - 1));
    }
    for (std::size_t key = url.find("password="); key != std::string::npos;
         key = url.find("password=", key + 1)) {
        const std::size_t start = key + 9;
        // 9 is the length of "password=". Without a closing & or space the count becomes huge, and
        // substr stops at the end of the text.
        found.push_back(url.substr(start, url.find_first_of("& ", start) - start));
    }
    return found;
}

// libpq quotes the parts of a URL it cannot read, the password among them.
std::string withoutPasswords(std::string message, const std::string& url) {
    for (const auto& password : passwordsIn(url)) {
        if (password.empty())
            continue;
        // The search resumes after the three asterisks, so a password that is itself an asterisk
        // cannot match its replacement forever.
        for (auto at = message.find(password); at != std::string::npos;
             at = message.find(password, at + 3))
            message.replace(at, password.size(), "***");
    }
    return message;
}

} // namespace

PostgresConnection::PostgresConnection(const std::string& url)
    : conn_(PQconnectdb(url.c_str())) {
    if (PQstatus(conn_) != CONNECTION_OK) {
        const std::string message =
            conn_ ? withoutPasswords(PQerrorMessage(conn_), url) : "out of memory";
        // The message is copied before this call because libpq frees its error text with the
        // connection. A constructor that throws runs no destructor, so the connection is closed
        // here.
        PQfinish(conn_);
        throw DocumentError("unavailable", "cannot connect to PostgreSQL: " + message);
    }
    // Notices ("relation already exists, skipping") are expected, not news.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    // A prepared statement is planned once, not again at every run: planning
    // cost more than reading a page of the feed, and the statements look up
    // index keys and a few rows, so one plan serves every value.
    execute("SET plan_cache_mode = force_generic_plan");
}

PostgresConnection::~PostgresConnection() {
    PQfinish(conn_);
}

bool PostgresConnection::healthy() const {
    // A working link inside an open or failed transaction is unhealthy too: the next user would
    // otherwise start within the old transaction.
    return PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE;
}

void PostgresConnection::rollback() noexcept {
    // A failed rollback is not reported here; healthy tells afterwards whether the connection can
    // be used again.
    PQclear(PQexec(conn_, "ROLLBACK"));
}

void PostgresConnection::execute(const std::string& sql) {
    checked(PQexec(conn_, sql.c_str()));
}

SqlConnection::Rows PostgresConnection::fetch(const std::string& sql,
                                              const std::vector<SqlParam>& params) {
    const Result result = run(sql, params);
    std::vector<std::vector<std::string>> rows(static_cast<std::size_t>(PQntuples(result.get())));
    for (int row = 0; row < PQntuples(result.get()); ++row) {
        // An SQL NULL arrives as an empty string of length 0, so rows do not distinguish it from
        // empty text.
        for (int column = 0; column < PQnfields(result.get()); ++column)
            rows[static_cast<std::size_t>(row)].emplace_back(
                PQgetvalue(result.get(), row, column),
                static_cast<std::size_t>(PQgetlength(result.get(), row, column)));
    }
    return rows;
}

int PostgresConnection::change(const std::string& sql, const std::vector<SqlParam>& params) {
    const Result result = run(sql, params);
    const char* count = PQcmdTuples(result.get());
    // PQcmdTuples gives an empty string for a statement without a row count, and stoi would throw
    // on that.
    return *count ? std::stoi(count) : 0;
}

PostgresConnection::Result PostgresConnection::checked(pg_result* result) {
    const auto status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return Result(result, PQclear);
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const std::string message = result ? PQresultErrorMessage(result) : PQerrorMessage(conn_);
    PQclear(result);
    throw DocumentError(state ? errorCode(state) : "unavailable", "PostgreSQL: " + message);
}

const std::string& PostgresConnection::prepared(const std::string& sql, std::size_t paramCount) {
    if (auto found = statementNames_.find(sql); found != statementNames_.end())
        return found->second;
    // A full cache is dropped whole, on the server first, so that the map is not emptied if that
    // step throws. The number in the names keeps rising, so no name is used twice on this
    // connection.
    if (statementNames_.size() >= maxPreparedStatements) {
        checked(PQexec(conn_, "DEALLOCATE ALL"));
        statementNames_.clear();
    }
    std::string name = "documents_";
    name += std::to_string(nextStatement_++);
    checked(PQprepare(conn_, name.c_str(), sql.c_str(), static_cast<int>(paramCount), nullptr));
    // Added only once PQprepare has succeeded, so a failed statement is prepared again next time.
    // The returned reference holds until the cache is cleared.
    return statementNames_.emplace(sql, std::move(name)).first->second;
}

PostgresConnection::Result PostgresConnection::run(const std::string& sql,
                                                   const std::vector<SqlParam>& params) {
    std::vector<std::string> texts;
    texts.reserve(params.size());
    for (const auto& param : params) {
        if (const auto* text = std::get_if<std::string>(&param))
            texts.push_back(*text);
        else
            texts.push_back(std::to_string(std::get<std::int64_t>(param)));
    }
    // These pointers refer into texts, which must be complete first, since growing it could move
    // the strings. No lengths are passed, so libpq reads each value up to its first NUL.
    std::vector<const char*> values;
    for (const auto& text : texts)
        values.push_back(text.c_str());
    const std::string& name = prepared(sql, params.size());
    return checked(PQexecPrepared(conn_, name.c_str(), static_cast<int>(values.size()),
                                  values.data(), nullptr, nullptr, 0));
}

} // namespace tavelo::documents
