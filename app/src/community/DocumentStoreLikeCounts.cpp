/*
 * Fetches the like counts of a list of artworks in one store request and returns a task keyed by
 * artwork id.
 */
#include "community/DocumentStoreManager.h"
#include "platform/cloud/CloudMainThread.h"

namespace Tavelo {

Task<QHash<QString, int>> DocumentStoreManager::GetLikeCountsAsync(const QStringList& artworkIds) {
    Task<QHash<QString, int>> task;
    if (refuseUninitialized(task))
        return task;
    store->likeCounts(artworkIds, onMainThread<QHash<QString, int>>(
                                      this, [task](const CloudResult<QHash<QString, int>>& counts) {
                                          // Completes the copy of the task the caller already
                                          // holds; a failed read passes on its description instead
                                          // of partial counts.
                                          if (counts.ok())
                                              task.setResult(counts.value());
                                          else
                                              task.setError(counts.error().describe());
                                      }));
    return task;
}

} // namespace Tavelo
