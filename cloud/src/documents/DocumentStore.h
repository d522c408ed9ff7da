#pragma once

// The document store of the server: collections of JSON documents addressed by
// id, with equality filters, one ordering, a limit and a start-after cursor.
// Every call is synchronous and thread-safe; a backend keeps a pool of
// connections, one for each thread calling at the same time. A call returns
// once its write is durable (SQLite: WAL synced at every commit).
//
// Errors are DocumentError: "invalid-argument" (bad name, id, value or
// query), "not-found" (unknown cursor id), "unavailable" (database locked
// for too long, unreachable or out of space), "internal" (anything else).
//
// Names: collection names, and the field names of filters and orderings, match
// [A-Za-z_][A-Za-z0-9_]{0,63}; document ids are 1 to 128 printable ASCII
// characters without '/'. Anything else is DocumentError "invalid-argument".
// Keys inside stored documents are free (any UTF-8 without U+0000).
//
// Values: strings, 64-bit integers, doubles, bools, null, objects and arrays
// round-trip exactly; the key order of a stored object is kept. Rejected with
// "invalid-argument": integers beyond the signed 64-bit range, NaN and
// infinities, strings that are not UTF-8 or contain U+0000 (the PostgreSQL
// backend cannot store them, and both backends accept the same documents).
//
// Filters compare with type: 1, 1.0 and "1" are three different values, and
// a filter on null matches an explicit null only, not a missing field. A
// filter value must be a scalar (string, number, bool or null).
//
// Ordering compares (kind, value, id). Kinds, lowest first: missing or null;
// numbers (integers and doubles together, by value); strings (by UTF-8
// bytes); bools (false before true); arrays and objects (an order of the
// backend's own among themselves). So in ascending order the documents
// without the field come first, in descending order last. Ties are broken by
// the document id in the same direction, so paging with a cursor never skips
// or repeats a document. Without orderBy, documents come by id ascending.
//
// Cursor: startAfterDocument (when set) gives the cursor's id and fields
// directly, so a cursor document deleted since the previous page still pages
// on correctly. Otherwise startAfterId names a stored document of the
// collection; an id that does not exist is DocumentError "not-found".

#include <cstddef>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tavelo::documents {

struct Document {
    std::string id{};
    nlohmann::ordered_json fields{}; // a JSON object
};

// A document with its fields as the JSON text the store keeps (the text
// fields.dump() writes), for replies that send documents as they are stored
// without reading and writing them again.
struct StoredDocument {
    std::string id{};
    std::string fieldsText{};
};

// A document and the collection it goes to, for writes of several at once.
struct PlacedDocument {
    std::string collection{};
    Document document{};
};

struct Filter {
    std::string field{};
    nlohmann::ordered_json value{}; // equality, compared with type
};

struct OrderBy {
    std::string field{};
    bool descending = false;
};

// Members have default initializers so that designated initializers may
// leave any of them out under -Wextra.
struct Query {
    std::string collection{};
    std::vector<Filter> where{};
    std::optional<OrderBy> orderBy{};
    std::optional<std::size_t> limit{};
    std::optional<std::string> startAfterId{};
    std::optional<Document> startAfterDocument{}; // wins over startAfterId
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
    virtual std::optional<StoredDocument> getStored(const std::string& collection,
                                                    const std::string& id) = 0;
    virtual bool exists(const std::string& collection, const std::string& id) = 0;
    // Stores the whole document, replacing any document with the same id.
    virtual void set(const std::string& collection, const Document& doc) = 0;
    // set() of every document in one transaction: all of them or none.
    virtual void setAll(const std::vector<PlacedDocument>& documents) = 0;
    // Stores the whole document only while the stored one is still `expected`
    // (nullopt: while there is none, so exactly one of several creators wins);
    // false, changing nothing, when another write came first. A caller that
    // decided on what it read writes with this, so nobody's write is replaced
    // by a decision taken before it.
    virtual bool setIf(const std::string& collection, const Document& doc,
                       const std::optional<Document>& expected) = 0;
    // Removes the document only while it is still `expected`.
    virtual bool removeIf(const std::string& collection, const Document& expected) = 0;
    // Merges the top-level fields into the stored document; false if it is absent.
    virtual bool update(const std::string& collection, const std::string& id,
                        const nlohmann::ordered_json& fields) = 0;
    // False if the document is absent.
    virtual bool remove(const std::string& collection, const std::string& id) = 0;
    // Stores a new document under a store-chosen id of 20 random alphanumerics.
    virtual std::string add(const std::string& collection,
                            const nlohmann::ordered_json& fields) = 0;
    virtual std::vector<Document> query(const Query& q) = 0;
    virtual std::vector<StoredDocument> queryStored(const Query& q) = 0;
    // How many different values `field` takes among the documents that the
    // filters of q match, counted by the database; documents without the
    // field do not count. The ordering, limit and cursor of q do not apply.
    virtual std::size_t countDistinct(const Query& q, const std::string& field) = 0;
};

// Opens (creating if needed) a store in the SQLite file.
std::unique_ptr<DocumentStore> openSqliteDocumentStore(const std::filesystem::path& file);
// Opens a store in the PostgreSQL database at the libpq connection URL.
std::unique_ptr<DocumentStore> openPostgresDocumentStore(const std::string& url);

} // namespace tavelo::documents
