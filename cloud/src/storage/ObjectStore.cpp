/*
 * Ties together three things: the object's record, the index entry that leads from a token's hash
 * to the path, and the bytes in the backend. An upload stores bytes first, then the index entry,
 * then the record, which is the step that makes the new bytes visible; a removal goes the other
 * way, record first. Changes to a record are conditional on the copy read before and start over
 * with a fresh read when another writer got in between. Reads go from token to index to record to
 * bytes, and the record has the last word on whether the token opens it.
 */
#include "storage/ObjectStore.h"

#include "mureva/common/Base64.h"
#include "mureva/common/Log.h"
#include "storage/WholeBody.h"
#include "util/Crypto.h"
#include "util/SecretFile.h"

#include <sodium.h>

namespace tavelo::cloud {

using documents::Document;
using mureva::common::Outcome;
using nlohmann::ordered_json;

namespace {

constexpr const char* objects = "_objects";
constexpr const char* links = "_links"; // SHA-256 of a token -> the object's path
// Bounds the retries of download, put and remove alike.
constexpr int writeAttempts = 8;

// The key's length is not passed on: libsodium reads crypto_auth_hmacsha256_KEYBYTES bytes from
// it, so a shorter key would be read past its end. The same key and seed give the same token,
// which is why storing the seed is enough.
std::string hmacToken(const std::string& key, const std::string& seed) {
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256(mac, reinterpret_cast<const unsigned char*>(seed.data()), seed.size(),
                           reinterpret_cast<const unsigned char*>(key.data()));
    return mureva::common::base64UrlEncode(
        std::string_view(reinterpret_cast<const char*>(mac), sizeof mac));
}

// A missing or non-string field reads as empty, so records of older forms need no separate
// handling.
std::string text(const ordered_json& record, const char* key) {
    auto found = record.find(key);
    return found != record.end() && found->is_string() ? found->get<std::string>() : "";
}

std::string recordId(const std::string& path) {
    return sha256Hex(path);
}

ObjectRefused otherOwner() {
    return {ObjectRefused::Reason::OtherOwner, "the object belongs to another user"};
}

ObjectRefused contended() {
    return {ObjectRefused::Reason::Contended, "the object changed during every attempt; try again"};
}

} // namespace

ObjectStore::ObjectStore(documents::DocumentStore& store, ObjectBytes& bytes,
                         const std::filesystem::path& keysDir)
    : store_(store)
    , bytes_(bytes) {
    ensureSodium();
    // Every current token derives from this key: with another key the links handed out before stop
    // opening, except those matched by a legacy hash.
    linkKey_ =
        readOrCreateSecretFile(keysDir / "download-links.key", crypto_auth_hmacsha256_KEYBYTES, [] {
            std::string key(crypto_auth_hmacsha256_KEYBYTES, '\0');
            randombytes_buf(key.data(), key.size());
            return key;
        });
}

StoredObject ObjectStore::describe(const ordered_json& record) const {
    return {text(record, "path"), text(record, "owner"),
            hmacToken(linkKey_, text(record, "linkSeed")), record.value("size", 0LL)};
}

// The current token is computed again from the seed, while an older store's token is known only by
// its hash, so there the hashes are compared.
bool ObjectStore::opensWith(const ordered_json& record, const std::string& token) const {
    const std::string legacy = text(record, "legacyTokenHash");
    return equalSecrets(hmacToken(linkKey_, text(record, "linkSeed")), token) ||
           (!legacy.empty() && equalSecrets(legacy, sha256Hex(token)));
}

// Records written before the versioned files name none: their file is named
// by the path's hash alone.
std::string ObjectStore::bytesNameOf(const ordered_json& record) const {
    const std::string file = text(record, "file");
    return file.empty() ? recordId(text(record, "path")) : file;
}

// By the time replaced or removed bytes come here the record no longer names them, so a failure is
// logged and costs space, not the caller's result.
void ObjectStore::discard(const std::string& name) noexcept {
    try {
        bytes_.remove(name);
    } catch (const std::exception& error) {
        mureva::common::logWarning("tavelo.storage", "object bytes left behind")
            .field("name", name)
            .field("reason", error.what());
    }
}

std::optional<StoredObject> ObjectStore::find(const std::string& path) {
    auto doc = store_.get(objects, recordId(path));
    return doc ? std::optional(describe(doc->fields)) : std::nullopt;
}

std::optional<Document> ObjectStore::recordOpenedBy(const std::string& token) {
    if (token.empty() || token.size() > 128)
        return std::nullopt;
    auto link = store_.get(links, sha256Hex(token));
    if (!link)
        return std::nullopt;
    auto record = store_.get(objects, recordId(text(link->fields, "path")));
    // The index entry only leads to a record. One left behind after its object was removed and
    // uploaded again at the same path opens nothing, because the new record has a new seed.
    if (!record || !opensWith(record->fields, token))
        return std::nullopt;
    return record;
}

std::optional<StoredObject> ObjectStore::findByToken(const std::string& token) {
    auto record = recordOpenedBy(token);
    return record ? std::optional(describe(record->fields)) : std::nullopt;
}

std::optional<StoredObject> ObjectStore::findByLink(const DownloadLink& link) {
    auto object = findByToken(link.token);
    if (!object || object->path != link.path)
        return std::nullopt;
    return object;
}

std::shared_ptr<mureva::common::BodySource> ObjectStore::download(const DownloadLink& link) {
    // A replacement removes the bytes it replaced once its record is written:
    // a reader that took the record just before then finds the file gone, and
    // reads the new record again.
    for (int attempt = 0; attempt < writeAttempts; ++attempt) {
        auto record = recordOpenedBy(link.token);
        if (!record || text(record->fields, "path") != link.path)
            return nullptr;
        if (auto bytes = bytes_.open(bytesNameOf(record->fields),
                                     std::uint64_t(record->fields.value("size", 0LL))))
            return bytes;
    }
    // Bytes still missing after the last attempt are reported like a link that opens nothing.
    return nullptr;
}

Outcome<StoredObject, ObjectRefused>
ObjectStore::put(const std::string& path, const std::string& owner, std::string_view bytes) {
    WholeBody body(bytes);
    return put(path, owner, body);
}

Outcome<StoredObject, ObjectRefused> ObjectStore::put(const std::string& path,
                                                      const std::string& owner,
                                                      mureva::common::BodyReader& body) {
    const std::string id = recordId(path);
    // A fresh name for each upload, the path's 64-digit hash, a dot and a random part, so a
    // replacement never writes over bytes that the current record still serves.
    const std::string file = id + "." + randomToken(12);
    const std::uint64_t size = bytes_.write(file, body);
    auto discardNew = [&] { discard(file); };
    // Until the record is written nothing names the bytes: a failing step removes them.
    auto beforeRecord = [&](auto step) {
        try {
            return step();
        } catch (...) {
            discardNew();
            throw;
        }
    };
    for (int attempt = 0; attempt < writeAttempts; ++attempt) {
        const auto stored = beforeRecord([&] { return store_.get(objects, id); });
        // Asked again in each attempt, since the path may have been removed and taken by another
        // owner since the last one.
        if (stored && text(stored->fields, "owner") != owner) {
            discardNew();
            return otherOwner();
        }
        // Starting from the stored fields carries over linkSeed and legacyTokenHash, which keeps
        // both the current and the older links valid through a replacement.
        ordered_json record = stored ? stored->fields : ordered_json::object();
        record["path"] = path;
        record["owner"] = owner;
        record["size"] = (long long)size;
        record["file"] = file;
        if (!stored)
            record["linkSeed"] = randomToken(32);
        const StoredObject object = describe(record);
        const std::string linkId = sha256Hex(object.token);
        // The token's index entry comes first: a record is never without it.
        if (!stored)
            beforeRecord([&] { store_.set(links, {linkId, {{"path", path}}}); });
        // When this fails the record may have been written all the same (the
        // database went away before it answered), so the bytes stay; a
        // folder's next start puts them aside if no record names them.
        const bool written = store_.setIf(objects, {id, record}, stored);
        // The entry's id comes from this upload's own random seed, so removing it leaves the entry
        // of the upload that won untouched.
        if (!written && !stored)
            store_.remove(links, linkId);
        if (written) {
            // The old bytes go only now, when the record names the new ones; the name is taken
            // from the copy read before the write.
            if (stored)
                discard(bytesNameOf(stored->fields));
            return object;
        }
        // A lost creation ends here, while a lost replacement goes round again with the record as
        // it is now.
        if (!stored) {
            discardNew();
            return ObjectRefused{ObjectRefused::Reason::CreatedMeanwhile,
                                 "the object was created meanwhile by another upload"};
        }
    }
    discardNew();
    return contended();
}

Outcome<bool, ObjectRefused>
ObjectStore::remove(const std::string& path,
                    const std::function<bool(const StoredObject&)>& allowed) {
    const std::string id = recordId(path);
    for (int attempt = 0; attempt < writeAttempts; ++attempt) {
        auto stored = store_.get(objects, id);
        if (!stored)
            return false;
        const StoredObject object = describe(stored->fields);
        if (!allowed(object))
            return otherOwner();
        // Removal depends on the very copy that was shown to allowed; if the record changed since,
        // the new one is read and the question asked again.
        if (!store_.removeIf(objects, *stored))
            continue;
        // With the record gone these entries open nothing, so a stop between the steps leaves no
        // working link.
        store_.remove(links, sha256Hex(object.token));
        if (const std::string legacy = text(stored->fields, "legacyTokenHash"); !legacy.empty())
            store_.remove(links, legacy);
        discard(bytesNameOf(stored->fields));
        return true;
    }
    return contended();
}

// Must run before uploads begin: the sweep would take the bytes of an upload whose record is not
// yet written for orphans.
void ObjectStore::recover() {
    hashStoredTokens();
    sweepBytes();
}

// Stores before this one kept each token in the clear, as the record's
// "token" and as the id of its index entry. Each step here is safe to repeat,
// so a start cut short finishes the work at the next one.
void ObjectStore::hashStoredTokens() {
    int migrated = 0;
    for (auto& doc : store_.query({.collection = objects})) {
        const std::string token = text(doc.fields, "token");
        if (token.empty())
            continue;
        const std::string path = text(doc.fields, "path");
        ordered_json record = doc.fields;
        record.erase("token");
        record["legacyTokenHash"] = sha256Hex(token);
        record["linkSeed"] = randomToken(32);
        // Both entries, for the old token and for the new one, are in place before the record
        // changes. Until then the record keeps its "token", which is how a later start finds it
        // again; that run draws another seed, and the unused entry matches no record.
        store_.set(links, {sha256Hex(token), {{"path", path}}});
        store_.set(links, {sha256Hex(describe(record).token), {{"path", path}}});
        store_.setIf(objects, {doc.id, record}, doc);
        ++migrated;
    }
    int dropped = 0;
    // Lookups go by hash, so entries under a token itself are no longer reached once their hashed
    // ones exist.
    for (const auto& link : store_.query({.collection = links})) {
        // What is not a 64-digit hash is a token in the clear.
        if (link.id.size() != 64 ||
            link.id.find_first_not_of("0123456789abcdef") != std::string::npos) {
            store_.remove(links, link.id);
            ++dropped;
        }
    }
    if (migrated + dropped > 0)
        mureva::common::logInfo("tavelo.storage", "download tokens hashed")
            .field("objects", migrated)
            .field("entries", dropped);
}

void ObjectStore::sweepBytes() {
    std::set<std::string> named;
    for (const auto& doc : store_.query({.collection = objects}))
        named.insert(bytesNameOf(doc.fields));
    bytes_.sweep(named);
}

} // namespace tavelo::cloud
