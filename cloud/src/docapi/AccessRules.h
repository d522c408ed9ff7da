#pragma once

// Who may read and write which documents. The server enforces this on every
// call; the app is never trusted to. Only the collections listed here are
// reachable from outside, and filters or orderings may name only their
// known fields.
//
//   users     the document whose id is the caller's uid
//   artworks  create, replace, update and delete own ones ("uid" == caller);
//             read own ones and published ones; changing "publish", and
//             anything on others' artworks, needs the admin role; "imageUrl"
//             and "thumbnailUrl" are download links of the owner's objects
//   likes     only those whose "userId" is the caller

#include "DocumentStore.h"
#include "mureva/common/Outcome.h"

#include <functional>
#include <optional>
#include <string>

namespace tavelo::cloud {

class ObjectStore;

struct Caller {
    std::string uid;
    std::function<bool()> isAdmin; // asked only when a rule needs it
};

// Each check is empty when it passes, or the refusal to reply with.
class AccessRules {
public:
    // Picture addresses are looked up in `objects`, as links made with `publicUrl`.
    AccessRules(ObjectStore& objects, std::string publicUrl);

    // 403 "permission-denied" for collections outside the list.
    static mureva::common::Refused checkCollection(const std::string& collection);
    // Before reading one document; `stored` is empty when it does not exist.
    static mureva::common::Refused checkRead(const Caller& caller, const std::string& collection,
                                             const std::string& id,
                                             const std::optional<documents::Document>& stored);
    // checkRead on a document's stored text, of which only the fields the
    // rule looks at are read.
    static mureva::common::Refused
    checkStoredRead(const Caller& caller, const std::string& collection, const std::string& id,
                    const std::optional<documents::StoredDocument>& stored);
    // `result` is the whole document as it would be after the write. A picture
    // address an artwork takes must open an object of the artwork's owner: 403
    // otherwise, 400 when it is not a string. Absent or null is allowed.
    mureva::common::Refused checkWrite(const Caller& caller, const std::string& collection,
                                       const std::string& id,
                                       const std::optional<documents::Document>& stored,
                                       const nlohmann::ordered_json& result) const;
    static mureva::common::Refused checkDelete(const Caller& caller, const std::string& collection,
                                               const documents::Document& stored);
    // Also refuses filters and orderings on fields the collection does not have.
    static mureva::common::Refused checkQuery(const Caller& caller, const documents::Query& query);
    // Whether `add` (a store-chosen id) is allowed in the collection at all;
    // false outside the list.
    static bool allowsGeneratedIds(const std::string& collection);

private:
    mureva::common::Refused checkPictureLinks(const std::optional<documents::Document>& stored,
                                              const nlohmann::ordered_json& result) const;

    ObjectStore& objects_;
    std::string publicUrl_;
};

} // namespace tavelo::cloud
