#pragma once

#include "generation/AiData.h"
#include "generation/PromptConfig.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace Tavelo {

// A catalog record held by a card: a checkpoint or an add-on network (told
// apart by model_type), or null for the strip's "More" card. Cards keep their
// own copy so that a later catalog load cannot leave them pointing at nothing.
using AiModelPtr = std::shared_ptr<const AiData::AiModel>;

AiModelPtr copyOf(const AiData::AiModelCheckpoint& checkpoint);
AiModelPtr copyOf(const AiData::AiModelAdditionalNetwork& network);
bool isCheckpointModel(const AiData::AiModel& model);
// The network view of a record that is not a checkpoint.
const AiData::AiModelAdditionalNetwork& asNetwork(const AiData::AiModel& model);

// The lists shown by the strips and the picker popup, apart from any screen.
namespace AiNetworkLists {

// Filter entries: "All", "Selected", "Favourite", then one per style
// (checkpoints) or content type (networks) in readable words ("Digital art").
QStringList filterOptions(bool isCheckpoint);
// "Popular", ("Weight" for networks), "Name", "Release Date".
QStringList sortOptions(bool isCheckpoint);

struct Favourites {
    std::vector<int> checkpointIds;
    std::vector<int> networkIds;
};

// The popup's lists: the catalog filtered by the filter entry and ordered by
// the sort entry (both stable). A filter index outside the table shows the
// whole catalog; a sort index outside it keeps catalog order. The pointers
// point into the catalog.
std::vector<const AiData::AiModelCheckpoint*> popupCheckpoints(const AiData& catalog,
                                                               const PromptConfig& config,
                                                               const Favourites& favourites,
                                                               int filterBy, int sortBy);
std::vector<const AiData::AiModelAdditionalNetwork*> popupNetworks(const AiData& catalog,
                                                                   const PromptConfig& config,
                                                                   const Favourites& favourites,
                                                                   int filterBy, int sortBy);

// The strip on the generation screens: the configuration's checkpoint, or
// its networks heaviest first, at most maxLen; then the More card (null).
std::vector<AiModelPtr> homeStrip(const AiData& catalog, const PromptConfig& config,
                                  bool isCheckpoint, int maxLen);

// The guided strip: catalog entries matching the style or content-type
// filter, the configuration's choice first, at most maxLen, then More.
std::vector<AiModelPtr> guidedStrip(const AiData& catalog, const PromptConfig& config,
                                    bool isCheckpoint, int maxLen,
                                    const std::vector<AiData::Style>& stylesFilter,
                                    const std::vector<AiData::ContentType>& contentTypeFilter);

} // namespace AiNetworkLists
} // namespace Tavelo
