/*
 * Decides whether a caller may read, write, delete or query documents; nullopt means yes, an
 * ErrorReply says why not. Each check first looks the collection up in a fixed table and refuses
 * one that is not listed. Ownership then comes from the document's owner field or, for users, from
 * its id, while artworks can also be opened by publication or the admin role. Writes to artworks
 * go on to have their picture links compared with the object store.
 */
#include "docapi/AccessRules.h"

#include "StoredFields.h"
#include "mureva/common/Json.h"
#include "storage/DownloadLink.h"
#include "storage/ObjectStore.h"

#include <algorithm>
#include <array>

namespace tavelo::cloud {

using documents::Document;
using mureva::common::ErrorReply;
using mureva::common::Refused;
using nlohmann::ordered_json;

namespace {

struct CollectionRules {
    const char* name;
    const char* ownerField; // nullptr: the document id is the owner's uid
    // The names a query may filter or order by; writes are not held to this list.
    std::vector<std::string> fields;
};

const std::array<CollectionRules, 3>& collections() {
    static const std::array<CollectionRules, 3> rules = {{
        {"users", nullptr, {"username", "loginProvider", "email", "profileUrl"}},
        {"artworks",
         "uid",
         {"id", "uid", "username", "create_date", "width", "height", "bucketPath", "imageUrl",
          "thumbnailUrl", "seed", "promptConfig", "publish"}},
        {"likes", "userId", {"userId", "artworkId"}},
    }};
    return rules;
}

// Empty for a collection outside the list.
const CollectionRules* rulesOf(const std::string& collection) {
    for (const auto& rules : collections())
        if (collection == rules.name)
            return &rules;
    return nullptr;
}

ErrorReply deny(const std::string& why) {
    return {403, "permission-denied", why};
}

ErrorReply unreachable(const std::string& collection) {
    return deny("no access to the collection \"" + collection + "\"");
}

std::string ownerOf(const CollectionRules& rules, const std::string& id,
                    const ordered_json& fields) {
    if (!rules.ownerField)
        return id;
    auto owner = fields.find(rules.ownerField);
    // A missing or non-string owner gives the empty string, which equals no real uid, so such a
    // document has no owner.
    return owner != fields.end() && owner->is_string() ? owner->get<std::string>() : "";
}

bool published(const ordered_json& fields) {
    auto flag = fields.find("publish");
    // Only the boolean true counts: a missing flag, null or the string "true" all read as
    // unpublished.
    return flag != fields.end() && flag->is_boolean() && flag->get<bool>();
}

bool isArtworks(const CollectionRules& rules) {
    return std::string_view(rules.name) == "artworks";
}

constexpr std::array<const char*, 2> pictureFields = {"imageUrl", "thumbnailUrl"};

} // namespace

AccessRules::AccessRules(ObjectStore& objects, std::string publicUrl)
    : objects_(objects)
    , publicUrl_(std::move(publicUrl)) {}

Refused AccessRules::checkCollection(const std::string& collection) {
    if (!rulesOf(collection))
        return unreachable(collection);
    return std::nullopt;
}

bool AccessRules::allowsGeneratedIds(const std::string& collection) {
    const CollectionRules* rules = rulesOf(collection);
    // A user document's id must be its owner's uid, so a generated id would belong to nobody. An
    // unlisted collection gives false too.
    return rules && rules->ownerField != nullptr;
}

Refused AccessRules::checkRead(const Caller& caller, const std::string& collection,
                               const std::string& id, const std::optional<Document>& stored) {
    const CollectionRules* found = rulesOf(collection);
    if (!found)
        return unreachable(collection);
    const CollectionRules& rules = *found;
    // With no document there is no owner field to compare, so absence may be reported. In users
    // the id alone tells the owner, so a foreign id is refused even then.
    if (!stored) {
        if (!rules.ownerField && id != caller.uid)
            return deny("a user document is readable by its user only");
        return std::nullopt;
    }
    if (ownerOf(rules, id, stored->fields) == caller.uid)
        return std::nullopt;
    // The admin role opens artworks only; an admin has no access to another user's likes or user
    // document.
    if (isArtworks(rules) && (published(stored->fields) || caller.isAdmin()))
        return std::nullopt;
    return deny("the document belongs to another user");
}

Refused AccessRules::checkStoredRead(const Caller& caller, const std::string& collection,
                                     const std::string& id,
                                     const std::optional<documents::StoredDocument>& stored) {
    const CollectionRules* found = rulesOf(collection);
    if (!found)
        return unreachable(collection);
    const CollectionRules& rules = *found;
    std::optional<Document> read;
    if (stored) {
        // These are the fields checkRead looks at, picked from the stored text instead of reading
        // all of it. A rule in checkRead that uses a further field needs it added here, or it will
        // seem missing.
        std::vector<std::string> fields = {"publish"};
        if (rules.ownerField)
            fields.emplace_back(rules.ownerField);
        read = Document{stored->id, documents::readStoredFields(stored->fieldsText, fields)};
    }
    return checkRead(caller, collection, id, read);
}

Refused AccessRules::checkWrite(const Caller& caller, const std::string& collection,
                                const std::string& id, const std::optional<Document>& stored,
                                const ordered_json& result) const {
    const CollectionRules* found = rulesOf(collection);
    if (!found)
        return unreachable(collection);
    const CollectionRules& rules = *found;
    // The caller must own the document both before and after the write. With only the second test,
    // user "b" could take over a document of "a" by writing "b" into its uid; with only the first,
    // "a" could hand a document to "b".
    bool owns = (!stored || ownerOf(rules, id, stored->fields) == caller.uid) &&
                ownerOf(rules, id, result) == caller.uid;
    // A new document counts as unpublished before, so creating one with "publish" true is a
    // change, and so is dropping the flag from a published one.
    bool publishChanged =
        isArtworks(rules) && published(result) != (stored && published(stored->fields));
    // The role is called on only where ownership does not suffice, and only for artworks, so in
    // other collections an admin is an ordinary caller.
    bool admin = isArtworks(rules) && (!owns || publishChanged) && caller.isAdmin();
    if (!owns && !admin)
        return deny(rules.ownerField ? std::string("\"") + rules.ownerField + "\" must be your uid"
                                     : "a user document is writable by its user only");
    // Reached by owners as well: they may edit their artwork freely, but neither publish nor
    // unpublish it.
    if (publishChanged && !admin)
        return deny("changing \"publish\" needs the admin role");
    if (!isArtworks(rules))
        return std::nullopt;
    // published() reads a string such as "yes" as false, so it would pass above as no change; the
    // type is therefore checked separately. Null is accepted as unset.
    auto flag = result.find("publish");
    if (flag != result.end() && !flag->is_boolean() && !flag->is_null())
        return ErrorReply{400, "invalid-argument", "\"publish\" must be a boolean"};
    return checkPictureLinks(stored, result);
}

// Every Discover card loads its pictures from these addresses, so one user's
// document must not send others' apps to another user's private object, an
// outside host or a local file. The links are checked against the artwork's
// owner rather than the caller, so that an admin curating someone's artwork
// keeps that user's links.
Refused AccessRules::checkPictureLinks(const std::optional<Document>& stored,
                                       const ordered_json& result) const {
    const CollectionRules& rules = *rulesOf("artworks");
    // Artworks name their owner in a field, so the empty id passed here is not used.
    const std::string owner = ownerOf(rules, "", result);
    // If an admin moves the artwork to another owner this is false, and even unchanged links are
    // checked against the new owner.
    const bool sameOwner = stored && ownerOf(rules, stored->id, stored->fields) == owner;
    for (const char* field : pictureFields) {
        auto value = result.find(field);
        if (value == result.end() || value->is_null())
            continue;
        // A link the document already holds for the same owner was checked when
        // it was written. Checking it again would lock the document once its
        // object is gone: not even an admin could unpublish it.
        if (sameOwner) {
            auto before = stored->fields.find(field);
            if (before != stored->fields.end() && *before == *value)
                continue;
        }
        if (!value->is_string())
            return ErrorReply{400, "invalid-argument",
                              std::string("\"") + field + "\" must be a string"};
        auto link = parseDownloadLink(publicUrl_, value->get_ref<const std::string&>());
        auto object = link ? objects_.findByLink(*link) : std::nullopt;
        // An address that is no download link, an object that is gone and an object of someone
        // else all get the same refusal.
        if (!object || object->owner != owner)
            return deny(std::string("\"") + field +
                        "\" must be a download link of an object the artwork's owner uploaded");
    }
    return std::nullopt;
}

Refused AccessRules::checkDelete(const Caller& caller, const std::string& collection,
                                 const Document& stored) {
    const CollectionRules* found = rulesOf(collection);
    if (!found)
        return unreachable(collection);
    const CollectionRules& rules = *found;
    if (ownerOf(rules, stored.id, stored.fields) == caller.uid)
        return std::nullopt;
    // As with reading, the admin role reaches only artworks; likes and user documents can be
    // deleted by their owner alone.
    if (isArtworks(rules) && caller.isAdmin())
        return std::nullopt;
    return deny("the document belongs to another user");
}

Refused AccessRules::checkQuery(const Caller& caller, const documents::Query& query) {
    const CollectionRules* found = rulesOf(query.collection);
    if (!found)
        return unreachable(query.collection);
    const CollectionRules& rules = *found;
    // Filter and order fields are gathered first, so an unknown name gets a 400 even where the
    // query would also be refused for lack of access.
    std::vector<std::string> named;
    for (const auto& filter : query.where)
        named.push_back(filter.field);
    if (query.orderBy)
        named.push_back(query.orderBy->field);
    for (const std::string& field : named)
        if (std::find(rules.fields.begin(), rules.fields.end(), field) == rules.fields.end())
            return ErrorReply{400, "invalid-argument",
                              "\"" + query.collection + "\" has no field \"" + field + "\""};

    // The query is judged by its own filters, before any document is seen. The comparison respects
    // JSON types: a "publish" filter holding the string "true" does not match the boolean.
    auto filtersOn = [&](const char* field, const ordered_json& value) {
        return std::any_of(query.where.begin(), query.where.end(), [&](const auto& filter) {
            return filter.field == field && filter.value == value;
        });
    };
    if (rules.ownerField && filtersOn(rules.ownerField, caller.uid))
        return std::nullopt;
    // Without a filter on their own uid, callers must ask for published artworks; admins may leave
    // out both filters.
    if (isArtworks(rules) && (filtersOn("publish", true) || caller.isAdmin()))
        return std::nullopt;
    // Users has no owner field, so every query on it ends here, an admin's included, while likes
    // can be queried only with the caller's uid.
    return deny(rules.ownerField
                    ? std::string("the query must filter \"") + rules.ownerField + "\" on your uid"
                    : std::string("\"") + rules.name + "\" cannot be queried");
}

} // namespace tavelo::cloud
