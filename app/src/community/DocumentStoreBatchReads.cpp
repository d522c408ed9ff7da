// The reads that answer for several documents at once: like counts of
// artworks and the names of their authors.

#include "community/DocumentStoreManager.h"
#include "platform/cloud/CloudMainThread.h"

namespace Tavelo {

namespace {

// The read's value completes the task; its error fails it.
template <typename T>
std::function<void(const CloudResult<T>&)> completing(Task<T> task) {
    return [task](const CloudResult<T>& read) {
        if (read.ok())
            task.setResult(read.value());
        else
            task.setError(read.error().describe());
    };
}

} // namespace

Task<QHash<QString, int>> DocumentStoreManager::GetLikeCountsAsync(const QStringList& artworkIds) {
    Task<QHash<QString, int>> task;
    if (refuseUninitialized(task))
        return task;
    store->likeCounts(artworkIds, onMainThread<QHash<QString, int>>(this, completing(task)));
    return task;
}

Task<QHash<QString, CloudUserName>>
DocumentStoreManager::GetUserNamesAsync(const QStringList& uids) {
    Task<QHash<QString, CloudUserName>> task;
    if (refuseUninitialized(task))
        return task;
    store->userNames(uids, onMainThread<QHash<QString, CloudUserName>>(this, completing(task)));
    return task;
}

} // namespace Tavelo
