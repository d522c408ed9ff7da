// The artworks collection of DocumentStoreManager: writes, deletion and the
// paged feed queries that share one cursor.

#include "community/DocumentStoreManager.h"
#include "platform/Log.h"
#include "platform/cloud/CloudMainThread.h"

#include <array>

namespace Tavelo {

namespace {

// The keys a document must have to count as an artwork. One that lacks any of them makes
// FetchArtworkByUid fail the whole page, so a key added here also shuts out stored documents
// written without it.
constexpr std::array ARTWORK_KEYS = {"id",     "uid",        "username", "create_date", "width",
                                     "height", "bucketPath", "seed",     "promptConfig"};
// The server takes an artwork without its picture links (they are written
// once the uploads end); such a document is an artwork without a picture, not
// a broken page.
constexpr std::array PICTURE_KEYS = {"imageUrl", "thumbnailUrl"};

// Adds each missing picture key with a null value, so readers find both keys in every fetched
// artwork. Links already present stay as they are. The parameter is a copy, so the page it came
// from is not changed.
CloudDocument withPictureKeys(CloudDocument document) {
    for (const char* key : PICTURE_KEYS)
        if (!document.fields.contains(key))
            document.fields[key] = nullptr;
    return document;
}

} // namespace

// Tests only that the keys are there, not the types of their values; a key holding null passes.
// The picture keys are left out on purpose, as withPictureKeys supplies them.
bool DocumentStoreManager::isArtworkDocument(const Json& fields) {
    if (!fields.is_object())
        return false;
    for (const char* key : ARTWORK_KEYS) {
        if (!fields.contains(key))
            return false;
    }
    return true;
}

Task<void> DocumentStoreManager::AddArtworkToStoreAsync(const QString& id,
                                                        const Json& artworkDictionary) {
    Log::info(QStringLiteral("AddArtworkToStoreAsync ") +
                  QString::fromStdString(dumpJson(artworkDictionary)),
              Log::community());
    Task<void> task;
    if (refuseUninitialized(task))
        return task;
    // Stored under the caller's id, the same one DeleteArtworkFromStoreAsync expects. A failed
    // write does not fail the task, so continuations run in either case.
    store->set(ARTWORKS, CloudDocument{id, artworkDictionary},
               onMainThread<CloudDone>(this, [task](const CloudResult<CloudDone>& written) {
                   if (!written.ok())
                       Log::error(QStringLiteral("Writing the artworks document failed: ") +
                                      written.error().describe(),
                                  Log::community());
                   Log::info(
                       QStringLiteral("Added data to the document in the artworks collection."),
                       Log::community());
                   task.setResult();
               }));
    return task;
}

Task<void> DocumentStoreManager::DeleteArtworkFromStoreAsync(const QString& id) {
    Log::info(QStringLiteral("DeleteArtworkFromStoreAsync id=") + id, Log::community());
    Task<void> task;
    if (refuseUninitialized(task))
        return task;
    store->remove(ARTWORKS, id,
                  onMainThread<CloudDone>(this, [task, id](const CloudResult<CloudDone>& deleted) {
                      if (deleted.ok()) {
                          Log::info(QStringLiteral("Successfully deleted artwork with ID: ") + id +
                                        QStringLiteral(" from the artworks collection."),
                                    Log::community());
                          task.setResult();
                          return;
                      }
                      Log::error(QStringLiteral("Failed to delete artwork with ID: %1. Error: %2")
                                     .arg(id, deleted.error().describe()),
                                 Log::community());
                      // An artwork that is already gone is what the caller wanted, so deleting the
                      // same id twice succeeds both times. Other errors fail the task.
                      if (deleted.error().kind == QStringLiteral("not-found"))
                          task.setResult();
                      else
                          task.setError(deleted.error().describe());
                  }));
    return task;
}

Task<std::vector<CloudDocument>>
DocumentStoreManager::FetchArtworkByUid(const QString& uid, bool myArtWork, bool isOnlyPublished,
                                        int currentPage, int pageSize) {
    Log::info(QStringLiteral("FetchArtworkByUid uid=") + uid, Log::community());
    CloudQuery query{ARTWORKS, {}, std::pair(QStringLiteral("create_date"), true), pageSize, {}};
    // Own artworks take precedence: with myArtWork set, isOnlyPublished is ignored and unpublished
    // pictures come back too. Without it uid plays no part in the query.
    if (myArtWork)
        query.where.push_back({QStringLiteral("uid"), uid.toStdString()});
    else if (isOnlyPublished)
        query.where.push_back({QStringLiteral("publish"), true});
    // currentPage only tells the first page from later ones; the position comes from lastArtwork.
    // With a page size of 20, page 0 clears the cursor and ends at the 20th artwork, and any other
    // page number then continues after that one. The cursor moves only when an answer arrives, so
    // ask for the next page after the previous one has completed. Starting another list at page 0
    // resets it for all lists.
    if (currentPage != 0 && lastArtwork)
        query.startAfter = lastArtwork;
    else
        lastArtwork.reset();

    Task<std::vector<CloudDocument>> task;
    if (refuseUninitialized(task))
        return task;
    store->query(query,
                 onMainThread<std::vector<CloudDocument>>(
                     this, [this, task](const CloudResult<std::vector<CloudDocument>>& page) {
                         if (!page.ok()) {
                             task.setError(page.error().describe());
                             return;
                         }
                         // Every document is checked before anything is kept: one that is no
                         // artwork fails the page and leaves the cursor where it was, so the same
                         // page can be asked for again.
                         for (const CloudDocument& document : page.value()) {
                             if (!isArtworkDocument(document.fields)) {
                                 task.setError(QStringLiteral("The document ") + document.id +
                                               QStringLiteral(" is not an artwork"));
                                 return;
                             }
                         }
                         // An empty page is past the end and has no last document. The old cursor
                         // stays, so a further request looks again after the same artwork instead
                         // of starting over.
                         if (!page.value().empty())
                             lastArtwork = page.value().back();
                         // The completed copies go to the caller, while the cursor above keeps the
                         // document just as the store returned it.
                         std::vector<CloudDocument> artworks;
                         artworks.reserve(page.value().size());
                         for (const CloudDocument& document : page.value())
                             artworks.push_back(withPictureKeys(document));
                         task.setResult(std::move(artworks));
                     }));
    return task;
}

} // namespace Tavelo
