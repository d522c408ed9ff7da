#pragma once

// The document store over SQL connections; the backends differ only in their
// statements, their dialect and whether they keep a second, queryable copy
// of the fields.

#include "ConnectionPool.h"
#include "GroupCommit.h"
#include "SqlConnection.h"

#include <optional>

namespace tavelo::documents {

// Parameters: 1 collection, 2 id, 3 stored text, 4 the dialect's queryable
// copy (only when hasFieldsCopy).
struct SqlStatements {
    std::vector<std::string> schema;
    std::string beginWrite; // starts a transaction that will write
    std::string selectBody;
    std::string selectBodyForUpdate;
    std::string upsert;
    std::string insertNew; // changes nothing when the id is taken
    std::string updateBody;
    std::string deleteOne;
    bool hasFieldsCopy;
    // The database takes one writer at a time: writers of this process share
    // transactions (GroupCommit) instead of polling the database's lock and
    // syncing one commit each.
    bool oneWriter;
};

class SqlDocumentStore : public DocumentStore {
public:
    using Json = nlohmann::ordered_json;

    SqlDocumentStore(std::unique_ptr<SqlDialect> dialect, SqlStatements statements,
                     ConnectionPool<SqlConnection>::Opener open);

    std::optional<Document> get(const std::string& collection, const std::string& id) override;
    std::optional<StoredDocument> getStored(const std::string& collection,
                                            const std::string& id) override;
    bool exists(const std::string& collection, const std::string& id) override;
    void set(const std::string& collection, const Document& doc) override;
    void setAll(const std::vector<PlacedDocument>& documents) override;
    bool setIf(const std::string& collection, const Document& doc,
               const std::optional<Document>& expected) override;
    bool removeIf(const std::string& collection, const Document& expected) override;
    bool update(const std::string& collection, const std::string& id, const Json& fields) override;
    bool remove(const std::string& collection, const std::string& id) override;
    std::string add(const std::string& collection, const Json& fields) override;
    std::vector<Document> query(const Query& q) override;
    std::vector<StoredDocument> queryStored(const Query& q) override;
    std::size_t countDistinct(const Query& q, const std::string& field) override;

private:
    std::vector<SqlParam> rowParams(const std::string& collection, const std::string& id,
                                    const Json& fields) const;
    // Inside a write transaction: whether the stored document is still `expected`.
    bool stillStored(SqlConnection& connection, const std::string& collection,
                     const Document& expected);
    // Runs body(connection) as one durable write and returns what it returned:
    // in a shared transaction of the group commit when there is one writer,
    // else on a connection of the pool in a transaction of its own when
    // `transaction` (several statements), else as a statement of its own.
    template <class Body>
    auto write(bool transaction, Body&& body);

    std::unique_ptr<SqlDialect> dialect_;
    SqlStatements statements_;
    ConnectionPool<SqlConnection> pool_;
    std::optional<GroupCommit> groupCommit_;
};

// The dialects of the two backends.
std::unique_ptr<SqlDialect> sqliteDialect();
std::unique_ptr<SqlDialect> postgresDialect();

} // namespace tavelo::documents
