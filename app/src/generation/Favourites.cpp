/*
 * Answers whether a catalog id is a favourite and flips that state. Each toggle copies a list from
 * AppManager, changes the copy and hands it back through the setter, so nothing changes in
 * AppManager before that last call.
 */
#include "generation/Favourites.h"

#include "core/AnalyticsManager.h"
#include "core/AppManager.h"

#include <algorithm>

namespace Tavelo::Favourites {

namespace {

bool contains(const std::vector<int>& ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// True when the id was added.
bool toggle(std::vector<int>& ids, int id) {
    // With {4, 9, 2}, toggling 9 leaves {4, 2} and returns false; toggling it again gives {4, 2,
    // 9} and true, so a re-added id moves to the end.
    if (const auto it = std::find(ids.begin(), ids.end(), id); it != ids.end()) {
        ids.erase(it);
        return false;
    }
    ids.push_back(id);
    return true;
}

} // namespace

bool isFavAiNetwork(const AppManager& app, int id) {
    return contains(app.favAiNetworIdList(), id);
}

bool isFavCheckpoint(const AppManager& app, int id) {
    return contains(app.favCheckpointIdList(), id);
}

void ToggleFavAiNetwork(AppManager& app, int id) {
    auto ids = app.favAiNetworIdList();
    toggle(ids, id);
    app.setFavAiNetworIdList(ids);
}

void ToggleFavCheckpoint(AppManager& app, int id) {
    auto ids = app.favCheckpointIdList();
    // Only adding is logged, not removal, and the list is stored below even when there is no
    // analytics manager.
    if (toggle(ids, id))
        if (auto* analytics = AnalyticsManager::instance())
            analytics->LogSimpleEvent(AnalyticsManager::EVENT_NS_MODEL_FAV);
    app.setFavCheckpointIdList(ids);
}

} // namespace Tavelo::Favourites
