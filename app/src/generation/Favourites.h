#pragma once

namespace Tavelo {
class AppManager;
}

// The user's favourite catalog entries, kept in AppManager's stored lists
// "favAiNetworIdList" (add-on networks) and "favCheckpointIdList" (base
// models).
namespace Tavelo::Favourites {

bool isFavAiNetwork(const AppManager& app, int id);
bool isFavCheckpoint(const AppManager& app, int id);
// Removes the first occurrence of the id, else appends it; a base model made
// a favourite is the analytics event "ns_model_fav".
void ToggleFavAiNetwork(AppManager& app, int id);
void ToggleFavCheckpoint(AppManager& app, int id);

} // namespace Tavelo::Favourites
