#pragma once

// Objects: their records in an internal collection of the document store,
// their bytes in an ObjectBytes backend (a folder or a bucket). Each
// upload's bytes go under a name of their own, the SHA-256 of the object's
// path and a random version, and the object's record names them: a record
// and the bytes it serves are always one upload's. So no part of a client's
// path ever reaches the file system or the bucket, and a link never serves
// bytes its record's owner did not upload.
//
// Download tokens are not stored. A record keeps a random seed; the token is
// its HMAC-SHA256 under a key in DATA/keys (the stored data alone opens no
// link; every instance serving the same store needs the same key). The token index holds SHA-256
// hashes of the tokens. Tokens of stores older than that are kept as their hash in the record, so
// their links still open the object.

#include "DocumentStore.h"
#include "mureva/common/Outcome.h"
#include "storage/DownloadLink.h"
#include "storage/ObjectBytes.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tavelo::cloud {

struct StoredObject {
    std::string path;
    std::string owner;
    std::string token; // of the link handed out now
    long long size = 0;
};

// Why a write was refused: the path holds an object the writer may not
// replace or remove, another upload created the object first, or other
// writes changed it during every attempt.
struct ObjectRefused {
    enum class Reason { OtherOwner, CreatedMeanwhile, Contended };
    Reason reason;
    std::string message;
};

class ObjectStore {
public:
    // The download-link key is keysDir/download-links.key, made when missing.
    ObjectStore(documents::DocumentStore& store, ObjectBytes& bytes,
                const std::filesystem::path& keysDir);

    std::optional<StoredObject> find(const std::string& path);
    std::optional<StoredObject> findByToken(const std::string& token);
    // The object a download link opens: the token is its current one and the
    // path its own, so a token opens one object only.
    std::optional<StoredObject> findByLink(const DownloadLink& link);
    // The bytes of the object a link opens, from where its record points;
    // nullptr when the link opens nothing. Throws StorageUnavailable.
    std::shared_ptr<mureva::common::BodySource> download(const DownloadLink& link);
    // Writes the body durably as it is read, then the record; keeps an
    // existing token so that links handed out before stay valid. Refused
    // when the object is another owner's or was created by another upload
    // meanwhile (the bytes are discarded then). Throws StorageUnavailable
    // when the bytes could not be stored, BodyCut when the body ended early
    // (no record then).
    mureva::common::Outcome<StoredObject, ObjectRefused>
    put(const std::string& path, const std::string& owner, mureva::common::BodyReader& body);
    mureva::common::Outcome<StoredObject, ObjectRefused>
    put(const std::string& path, const std::string& owner, std::string_view bytes);
    // Removes the object if `allowed`, asked about the object as stored at
    // the moment of removal, lets it (OtherOwner otherwise); false when absent.
    mureva::common::Outcome<bool, ObjectRefused>
    remove(const std::string& path, const std::function<bool(const StoredObject&)>& allowed);

    // At start, before any request: hashes the tokens of older stores and
    // lets the backend put aside bytes no record names.
    void recover();

private:
    StoredObject describe(const nlohmann::ordered_json& record) const;
    // The record of the object the token opens (its current or an older store's token).
    std::optional<documents::Document> recordOpenedBy(const std::string& token);
    bool opensWith(const nlohmann::ordered_json& record, const std::string& token) const;
    std::string bytesNameOf(const nlohmann::ordered_json& record) const;
    // Bytes no record names any more: a backend that fails here leaves them.
    void discard(const std::string& name) noexcept;
    void hashStoredTokens();
    void sweepBytes();

    documents::DocumentStore& store_;
    ObjectBytes& bytes_;
    std::string linkKey_;
};

} // namespace tavelo::cloud
