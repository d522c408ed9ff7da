#pragma once

// The document store over any SQL connection type that offers fetch, change
// and transaction; the backends differ only in their statements, their
// dialect and whether they keep a second, queryable copy of the fields.

#include "ConnectionPool.h"
#include "DocumentValues.h"
#include "SqlQuery.h"

namespace tavelo::documents {

// Parameters: 1 collection, 2 id, 3 stored text, 4 the dialect's queryable
// copy (only when hasFieldsCopy).
struct SqlStatements {
    std::vector<std::string> schema;
    std::string selectBody;
    std::string selectBodyForUpdate;
    std::string upsert;
    std::string insertNew; // changes nothing when the id is taken
    std::string updateBody;
    std::string deleteOne;
    bool hasFieldsCopy;
};

template <class Connection>
class SqlDocumentStore : public DocumentStore {
public:
    using Json = nlohmann::ordered_json;

    SqlDocumentStore(std::unique_ptr<SqlDialect> dialect, SqlStatements statements,
                     typename ConnectionPool<Connection>::Opener open)
        : dialect_(std::move(dialect))
        , statements_(std::move(statements))
        , pool_(std::move(open)) {
        auto connection = pool_.acquire();
        connection->transaction([&] {
            for (const auto& sql : statements_.schema)
                connection->execute(sql);
            for (const auto& sql : buildIndexes(*dialect_))
                connection->execute(sql);
            return true;
        });
    }

    std::optional<Document> get(const std::string& collection, const std::string& id) override {
        checkCollectionName(collection);
        checkDocumentId(id);
        auto connection = pool_.acquire();
        auto rows = connection->fetch(statements_.selectBody, {collection, id});
        if (rows.empty())
            return std::nullopt;
        return Document{id, decodeFields(rows.front().front())};
    }

    bool exists(const std::string& collection, const std::string& id) override {
        checkCollectionName(collection);
        checkDocumentId(id);
        auto connection = pool_.acquire();
        return !connection->fetch(statements_.selectBody, {collection, id}).empty();
    }

    void set(const std::string& collection, const Document& doc) override {
        checkCollectionName(collection);
        checkDocumentId(doc.id);
        checkFields(doc.fields);
        const auto params = rowParams(collection, doc.id, doc.fields);
        auto connection = pool_.acquire();
        connection->change(statements_.upsert, params);
    }

    bool update(const std::string& collection, const std::string& id, const Json& fields) override {
        checkCollectionName(collection);
        checkDocumentId(id);
        checkFields(fields);
        auto connection = pool_.acquire();
        return connection->transaction([&] {
            auto rows = connection->fetch(statements_.selectBodyForUpdate, {collection, id});
            if (rows.empty())
                return false;
            const Json merged = mergeTopLevel(decodeFields(rows.front().front()), fields);
            connection->change(statements_.updateBody, rowParams(collection, id, merged));
            return true;
        });
    }

    bool remove(const std::string& collection, const std::string& id) override {
        checkCollectionName(collection);
        checkDocumentId(id);
        auto connection = pool_.acquire();
        return connection->change(statements_.deleteOne, {collection, id}) > 0;
    }

    std::string add(const std::string& collection, const Json& fields) override {
        checkCollectionName(collection);
        checkFields(fields);
        auto params = rowParams(collection, "", fields);
        auto connection = pool_.acquire();
        for (;;) {
            params[1] = newDocumentId();
            if (connection->change(statements_.insertNew, params) > 0)
                return std::get<std::string>(params[1]);
        }
    }

    std::vector<Document> query(const Query& q) override {
        checkQuery(q);
        const SqlStatement statement = buildQuery(*dialect_, q);
        auto connection = pool_.acquire();
        if (q.startAfterId && !q.startAfterDocument &&
            connection->fetch(statements_.selectBody, {q.collection, *q.startAfterId}).empty())
            throw DocumentError("not-found", "no cursor document " + *q.startAfterId);
        std::vector<Document> documents;
        for (auto& row : connection->fetch(statement.sql, statement.params))
            documents.push_back(Document{std::move(row[0]), decodeFields(row[1])});
        return documents;
    }

private:
    std::vector<SqlParam> rowParams(const std::string& collection, const std::string& id,
                                    const Json& fields) const {
        std::vector<SqlParam> params = {collection, id, encodeFields(fields)};
        if (statements_.hasFieldsCopy)
            params.emplace_back(dialect_->fieldsParameterText(fields));
        return params;
    }

    std::unique_ptr<SqlDialect> dialect_;
    SqlStatements statements_;
    ConnectionPool<Connection> pool_;
};

} // namespace tavelo::documents
