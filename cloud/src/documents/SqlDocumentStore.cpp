/*
 * Carries out document operations with the backend's fixed statements and, for queries, with text
 * built from the dialect. Names and ids are checked before a connection is taken. Reads use a
 * pooled connection directly, while document writes pass through write(), which chooses between
 * the group commit and the pool. Operations that depend on the present content read the row and
 * change it inside one transaction.
 */
#include "SqlDocumentStore.h"

#include "DocumentValues.h"

#include <utility>

namespace tavelo::documents {

// Stands ahead of its callers because its return type is deduced from this body.
template <class Body>
auto SqlDocumentStore::write(bool transaction, Body&& body) {
    using Result = decltype(body(std::declval<SqlConnection&>()));
    if (groupCommit_) {
        // The callback can only fill a variable, so a body must return a default-constructible
        // value, not void; setAll returns a count for this reason. The transaction flag is not
        // consulted here, as the group commit supplies the transaction.
        Result result{};
        groupCommit_->run([&](SqlConnection& writer) { result = body(writer); });
        return result;
    }
    auto connection = pool_.acquire();
    if (transaction)
        return inTransaction(*connection, statements_.beginWrite,
                             [&] { return body(*connection); });
    return body(*connection);
}

// pool_ receives open unmoved because the group commit may still need it.
SqlDocumentStore::SqlDocumentStore(std::unique_ptr<SqlDialect> dialect, SqlStatements statements,
                                   ConnectionPool<SqlConnection>::Opener open)
    : dialect_(std::move(dialect))
    , statements_(std::move(statements))
    , pool_(open) {
    if (statements_.oneWriter)
        groupCommit_.emplace(statements_.beginWrite, std::move(open));
    auto connection = pool_.acquire();
    // Runs at each construction, so the schema statements must tolerate a database that already
    // has them. If one fails, the rollback undoes the earlier ones and the constructor throws.
    inTransaction(*connection, statements_.beginWrite, [&] {
        for (const auto& sql : statements_.schema)
            connection->execute(sql);
        // Indexes follow the schema because they name the documents table, which must exist by
        // then.
        for (const auto& sql : buildIndexes(*dialect_))
            connection->execute(sql);
        return true;
    });
}

std::optional<Document> SqlDocumentStore::get(const std::string& collection,
                                              const std::string& id) {
    auto stored = getStored(collection, id);
    if (!stored)
        return std::nullopt;
    return Document{std::move(stored->id), decodeFields(stored->fieldsText)};
}

std::optional<StoredDocument> SqlDocumentStore::getStored(const std::string& collection,
                                                          const std::string& id) {
    checkCollectionName(collection);
    checkDocumentId(id);
    auto connection = pool_.acquire();
    auto rows = connection->fetch(statements_.selectBody, {collection, id});
    if (rows.empty())
        return std::nullopt;
    return StoredDocument{id, std::move(rows.front().front())};
}

bool SqlDocumentStore::exists(const std::string& collection, const std::string& id) {
    checkCollectionName(collection);
    checkDocumentId(id);
    auto connection = pool_.acquire();
    return !connection->fetch(statements_.selectBody, {collection, id}).empty();
}

void SqlDocumentStore::set(const std::string& collection, const Document& doc) {
    setAll({{collection, doc}});
}

void SqlDocumentStore::setAll(const std::vector<PlacedDocument>& documents) {
    // All documents are checked and encoded before the first write, so one invalid document stops
    // the whole batch with nothing stored.
    std::vector<std::vector<SqlParam>> rows;
    for (const auto& [collection, doc] : documents) {
        checkCollectionName(collection);
        checkDocumentId(doc.id);
        checkFields(doc.fields);
        rows.push_back(rowParams(collection, doc.id, doc.fields));
    }
    // A single row, as from set(), needs no transaction of its own; with two or more, a failing
    // upsert must also undo those before it.
    write(rows.size() > 1, [&](SqlConnection& writer) {
        for (const auto& params : rows)
            writer.change(statements_.upsert, params);
        return rows.size();
    });
}

bool SqlDocumentStore::setIf(const std::string& collection, const Document& doc,
                             const std::optional<Document>& expected) {
    checkCollectionName(collection);
    checkDocumentId(doc.id);
    checkFields(doc.fields);
    // The comparison reads the row by expected.id but the update goes to doc.id, so differing ids
    // would check one document and overwrite another.
    if (expected && expected->id != doc.id)
        throw DocumentError("invalid-argument", "the expected document has another id");
    const auto params = rowParams(collection, doc.id, doc.fields);
    return write(expected.has_value(), [&](SqlConnection& writer) {
        // Nothing expected means the id must be free: insertNew changes 0 rows when it is taken,
        // which gives false.
        if (!expected)
            return writer.change(statements_.insertNew, params) > 0;
        if (!stillStored(writer, collection, *expected))
            return false;
        writer.change(statements_.updateBody, params);
        return true;
    });
}

bool SqlDocumentStore::removeIf(const std::string& collection, const Document& expected) {
    checkCollectionName(collection);
    checkDocumentId(expected.id);
    return write(true, [&](SqlConnection& writer) {
        if (!stillStored(writer, collection, expected))
            return false;
        writer.change(statements_.deleteOne, {collection, expected.id});
        return true;
    });
}

// Compares decoded fields, not stored text, and treats a missing row as a mismatch. Outside the
// caller's transaction the row could change between this read and the write that relies on it.
bool SqlDocumentStore::stillStored(SqlConnection& connection, const std::string& collection,
                                   const Document& expected) {
    auto rows = connection.fetch(statements_.selectBodyForUpdate, {collection, expected.id});
    return !rows.empty() && decodeFields(rows.front().front()) == expected.fields;
}

bool SqlDocumentStore::update(const std::string& collection, const std::string& id,
                              const Json& fields) {
    checkCollectionName(collection);
    checkDocumentId(id);
    checkFields(fields);
    return write(true, [&](SqlConnection& writer) {
        auto rows = writer.fetch(statements_.selectBodyForUpdate, {collection, id});
        if (rows.empty())
            return false;
        // The whole body is written back, so the read and the write must share a transaction. If
        // two callers read {x} and added a and b separately, the later write would lose the
        // other's field.
        const Json merged = mergeTopLevel(decodeFields(rows.front().front()), fields);
        writer.change(statements_.updateBody, rowParams(collection, id, merged));
        return true;
    });
}

bool SqlDocumentStore::remove(const std::string& collection, const std::string& id) {
    checkCollectionName(collection);
    checkDocumentId(id);
    return write(false, [&](SqlConnection& writer) {
        return writer.change(statements_.deleteOne, {collection, id}) > 0;
    });
}

std::string SqlDocumentStore::add(const std::string& collection, const Json& fields) {
    checkCollectionName(collection);
    checkFields(fields);
    auto params = rowParams(collection, "", fields);
    // Needs no transaction despite the loop, since an attempt that finds its id taken changes
    // nothing and the first that inserts ends it.
    return write(false, [&](SqlConnection& writer) {
        for (;;) {
            // Index 1 is SQL parameter 2, the id; the encoded fields are reused for each attempt.
            params[1] = newDocumentId();
            if (writer.change(statements_.insertNew, params) > 0)
                return std::get<std::string>(params[1]);
        }
    });
}

std::vector<Document> SqlDocumentStore::query(const Query& q) {
    std::vector<Document> documents;
    // Decoding starts after queryStored has returned, when its hold on the connection has ended.
    for (auto& stored : queryStored(q))
        documents.push_back(Document{std::move(stored.id), decodeFields(stored.fieldsText)});
    return documents;
}

std::vector<StoredDocument> SqlDocumentStore::queryStored(const Query& q) {
    checkQuery(q);
    const SqlStatement statement = buildQuery(*dialect_, q);
    auto connection = pool_.acquire();
    // With an ordering, buildQuery reads this cursor's key by subselect; a missing row would give
    // NULL and an empty page that looks like the end of the results. A cursor passed as a document
    // brings its own values and needs no stored row.
    if (q.startAfterId && !q.startAfterDocument &&
        connection->fetch(statements_.selectBody, {q.collection, *q.startAfterId}).empty())
        throw DocumentError("not-found", "no cursor document " + *q.startAfterId);
    std::vector<StoredDocument> documents;
    for (auto& row : connection->fetch(statement.sql, statement.params))
        documents.push_back(StoredDocument{std::move(row[0]), std::move(row[1])});
    return documents;
}

std::vector<SqlParam> SqlDocumentStore::rowParams(const std::string& collection,
                                                  const std::string& id, const Json& fields) const {
    // The order is that of the SqlStatements parameters, shared by upsert, insertNew and
    // updateBody. The fourth is added only for backends with a fields copy, because SQLite refuses
    // to bind a parameter the statement lacks.
    std::vector<SqlParam> params = {collection, id, encodeFields(fields)};
    if (statements_.hasFieldsCopy)
        params.emplace_back(dialect_->fieldsParameterText(fields));
    return params;
}

} // namespace tavelo::documents
