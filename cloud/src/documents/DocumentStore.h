#pragma once

// The document store of the server: collections of JSON documents addressed by
// id, with equality filters, one ordering, a limit and a start-after cursor.
// Every call is synchronous and thread-safe; backends keep their own
// connections per calling thread.
//
// Names: collection and field names match [A-Za-z_][A-Za-z0-9_]{0,63}; any
// other name is rejected with DocumentError code "invalid-argument". Document
// ids are 1 to 128 printable ASCII characters without '/'.
//
// Values: strings, 64-bit integers, doubles, bools, null, objects and arrays
// round-trip exactly; the key order of a stored object is kept. Filters
// compare with type: 1, 1.0 and "1" are three different values. A filter
// value must be a scalar (string, number, bool or null).
//
// Ordering: documents without the order field sort before every document that
// has it in ascending order (after them in descending order); ties, and the
// documents missing the field, are ordered by id in the same direction, so a
// start-after cursor never skips or repeats a document. A cursor id that does
// not exist in the collection is DocumentError "not-found".

#include <cstddef>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavelo::documents {

struct Document {
    std::string id;
    nlohmann::ordered_json fields; // a JSON object
};

struct Filter {
    std::string field;
    nlohmann::ordered_json value; // equality, compared with type
};

struct OrderBy {
    std::string field;
    bool descending = false;
};

struct Query {
    std::string collection;
    std::vector<Filter> where;
    std::optional<OrderBy> orderBy;
    std::optional<std::size_t> limit;
    std::optional<std::string> startAfterId;
};

class DocumentError : public std::runtime_error {
public:
    DocumentError(std::string errorCode, const std::string& message)
        : std::runtime_error(message)
        , code(std::move(errorCode)) {}

    std::string code; // "invalid-argument", "not-found", "unavailable", "internal"
};

class DocumentStore {
public:
    virtual ~DocumentStore() = default;

    virtual std::optional<Document> get(const std::string& collection, const std::string& id) = 0;
    // Stores the whole document, replacing any document with the same id.
    virtual void set(const std::string& collection, const Document& doc) = 0;
    // Merges the top-level fields into the stored document; false if it is absent.
    virtual bool update(const std::string& collection, const std::string& id,
                        const nlohmann::ordered_json& fields) = 0;
    // False if the document is absent.
    virtual bool remove(const std::string& collection, const std::string& id) = 0;
    // Stores a new document under a store-chosen id of 20 random alphanumerics.
    virtual std::string add(const std::string& collection,
                            const nlohmann::ordered_json& fields) = 0;
    virtual std::vector<Document> query(const Query& q) = 0;
};

// Opens (creating if needed) a store in the SQLite file.
std::unique_ptr<DocumentStore> openSqliteDocumentStore(const std::filesystem::path& file);
// Opens a store in the PostgreSQL database at the libpq connection URL.
std::unique_ptr<DocumentStore> openPostgresDocumentStore(const std::string& url);

} // namespace tavelo::documents
