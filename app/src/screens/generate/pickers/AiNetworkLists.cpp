/*
 * Turns the catalog and a configuration into the lists shown by the popup and the strips. The
 * popup functions work on pointers into the catalog: one pass picks the matching records, then a
 * stable sort reorders the pointers, so no record is copied. The strip functions return copies
 * instead and close with a null entry. Filter and sort choices arrive as positions in the lists
 * from filterOptions and sortOptions, so those lists and the switches that read them must change
 * together. The configuration is only read here.
 */
#include "screens/generate/pickers/AiNetworkLists.h"

#include <QCollator>
#include <algorithm>
#include <iterator>

namespace Tavelo {

AiModelPtr copyOf(const AiData::AiModelCheckpoint& checkpoint) {
    return std::make_shared<const AiData::AiModelCheckpoint>(checkpoint);
}

AiModelPtr copyOf(const AiData::AiModelAdditionalNetwork& network) {
    return std::make_shared<const AiData::AiModelAdditionalNetwork>(network);
}

bool isCheckpointModel(const AiData::AiModel& model) {
    return model.model_type == AiData::ModelType::CHECKPOINT;
}

const AiData::AiModelAdditionalNetwork& asNetwork(const AiData::AiModel& model) {
    // Records are made only by copyOf, so the model type tells the real type.
    return static_cast<const AiData::AiModelAdditionalNetwork&>(model);
}

namespace AiNetworkLists {
namespace {

constexpr int FILTER_ALL = 0;
constexpr int FILTER_SELECTED = 1;
constexpr int FILTER_FAVOURITE = 2;
// Entries from here on map to an enumeration member by subtraction: filter 4 on checkpoints gives
// style 1, the one labelled "Digital art".
constexpr int FILTER_FIRST_KIND = 3;

// What the filter lists show for each style and content type, in the
// enumerations' order (a filter entry's index is stored, and maps back to its
// member by position).
constexpr const char* STYLE_LABELS[] = {"Realistic", "Digital art", "Anime"};
constexpr const char* CONTENT_TYPE_LABELS[] = {"Character", "Clothing", "Pose",
                                               "Scene",     "Style",    "Other"};
// These checks catch a member added without a label, but only by count. Labels in the wrong order
// still compile and would make an entry filter by a different member than it names.
static_assert(std::size(STYLE_LABELS) == EnumNames<AiData::Style>::names.size());
static_assert(std::size(CONTENT_TYPE_LABELS) == EnumNames<AiData::ContentType>::names.size());

QStringList labels(const auto& table) {
    QStringList list;
    for (const char* label : table)
        list << QString::fromLatin1(label);
    return list;
}

bool contains(const auto& list, const auto& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

template <typename Record>
std::vector<const Record*> filtered(const std::vector<Record>& records, auto&& keep) {
    // The results point into the caller's vector, so they hold only while that vector is neither
    // resized nor reassigned.
    std::vector<const Record*> result;
    result.reserve(records.size());
    for (const Record& record : records)
        if (keep(record))
            result.push_back(&record);
    return result;
}

// Stable, by a key computed once per entry, highest first.
template <typename Record, typename Key>
void sortDescendingBy(std::vector<const Record*>& list, Key (*key)(const Record&, const void*),
                      const void* context) {
    std::vector<std::pair<Key, const Record*>> keyed;
    keyed.reserve(list.size());
    for (const Record* record : list)
        keyed.emplace_back(key(*record, context), record);
    // Swapping the operands puts the highest key first while equal keys keep their order; sorting
    // upwards and reversing would flip the ties. Likes of 5, 9, 5 become 9, 5, 5, with the two
    // fives still in their earlier order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return b.first < a.first; });
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i] = keyed[i].second;
}

template <typename Record>
void sortByName(std::vector<const Record*>& list) {
    // The user's own collation; keys made once, as comparisons are the cost.
    const QCollator collator;
    std::vector<std::pair<QCollatorSortKey, const Record*>> keyed;
    keyed.reserve(list.size());
    for (const Record* record : list)
        keyed.emplace_back(collator.sortKey(record->display_name), record);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i] = keyed[i].second;
}

template <typename Record>
int likesOf(const Record& record, const void*) {
    return record.likes;
}

template <typename Record>
QDateTime releaseOf(const Record& record, const void*) {
    return record.release_date;
}

// The untyped context must be a PromptConfig, because the cast is unchecked. Callers sorting by
// weight pass the configuration's address, while the other keys ignore the context and get null.
float weightOf(const AiData::AiModelAdditionalNetwork& network, const void* config) {
    return static_cast<const PromptConfig*>(config)->GetSelectedAiNetowrkWeigthById(network.id);
}

} // namespace

QStringList filterOptions(bool isCheckpoint) {
    const QStringList common{QStringLiteral("All"), QStringLiteral("Selected"),
                             QStringLiteral("Favourite")};
    return common + (isCheckpoint ? labels(STYLE_LABELS) : labels(CONTENT_TYPE_LABELS));
}

QStringList sortOptions(bool isCheckpoint) {
    if (isCheckpoint)
        return {QStringLiteral("Popular"), QStringLiteral("Name"), QStringLiteral("Release Date")};
    return {QStringLiteral("Popular"), QStringLiteral("Weight"), QStringLiteral("Name"),
            QStringLiteral("Release Date")};
}

std::vector<const AiData::AiModelCheckpoint*> popupCheckpoints(const AiData& catalog,
                                                               const PromptConfig& config,
                                                               const Favourites& favourites,
                                                               int filterBy, int sortBy) {
    using Record = AiData::AiModelCheckpoint;
    // The range is settled before the switch because its default branch casts whatever is left to
    // a style. With three styles there are six entries, so 0 to 5 pass and 6 or -1 falls back to
    // the whole catalog.
    if (filterBy < 0 || filterBy >= filterOptions(true).size())
        filterBy = FILTER_ALL;
    auto list = filtered(catalog.checkpoints, [&](const Record& checkpoint) {
        switch (filterBy) {
        case FILTER_ALL:
            return true;
        case FILTER_SELECTED:
            return checkpoint.id == config.base_model_id;
        case FILTER_FAVOURITE:
            return contains(favourites.checkpointIds, checkpoint.id);
        default:
            // A checkpoint can carry several styles, so it may appear under more than one entry; a
            // network has a single content type and matches just one.
            return contains(checkpoint.styles, AiData::Style(filterBy - FILTER_FIRST_KIND));
        }
    });
    switch (sortBy) {
    case 0:
        sortDescendingBy<Record, int>(list, likesOf<Record>, nullptr);
        break;
    case 1:
        sortByName(list);
        break;
    case 2:
        sortDescendingBy<Record, QDateTime>(list, releaseOf<Record>, nullptr);
        break;
    default:
        break;
    }
    return list;
}

std::vector<const AiData::AiModelAdditionalNetwork*> popupNetworks(const AiData& catalog,
                                                                   const PromptConfig& config,
                                                                   const Favourites& favourites,
                                                                   int filterBy, int sortBy) {
    using Record = AiData::AiModelAdditionalNetwork;
    // The same guard as for checkpoints, against the longer content-type list: three common
    // entries and six types make 0 to 8 valid.
    if (filterBy < 0 || filterBy >= filterOptions(false).size())
        filterBy = FILTER_ALL;
    auto list = filtered(catalog.additionalNetworks, [&](const Record& network) {
        switch (filterBy) {
        case FILTER_ALL:
            return true;
        case FILTER_SELECTED:
            return config.IsSelected(network);
        case FILTER_FAVOURITE:
            return contains(favourites.networkIds, network.id);
        default:
            return network.content_type == AiData::ContentType(filterBy - FILTER_FIRST_KIND);
        }
    });
    // The numbers differ from the checkpoint switch, since "Weight" takes position 1 and moves the
    // later entries up. Sort 1 means name for checkpoints but weight for networks, so an index
    // can't be carried from one list to the other.
    switch (sortBy) {
    case 0:
        sortDescendingBy<Record, int>(list, likesOf<Record>, nullptr);
        break;
    case 1:
        sortDescendingBy<Record, float>(list, weightOf, &config);
        break;
    case 2:
        sortByName(list);
        break;
    case 3:
        sortDescendingBy<Record, QDateTime>(list, releaseOf<Record>, nullptr);
        break;
    default:
        break;
    }
    return list;
}

std::vector<AiModelPtr> homeStrip(const AiData& catalog, const PromptConfig& config,
                                  bool isCheckpoint, int maxLen) {
    std::vector<AiModelPtr> strip;
    if (isCheckpoint) {
        for (const auto& checkpoint : catalog.checkpoints)
            if (checkpoint.id == config.base_model_id)
                strip.push_back(copyOf(checkpoint));
        // Added even when no checkpoint has the configured id, so the strip is then this null
        // entry alone. maxLen plays no part in this branch.
        strip.push_back(nullptr);
        return strip;
    }
    // Sorted as a copy, so the configuration keeps its own order of networks.
    auto selected = config.selectedAiNetworks;
    std::stable_sort(selected.begin(), selected.end(),
                     [](const auto& a, const auto& b) { return b.weight < a.weight; });
    for (const auto& entry : selected) {
        // Counts the cards made so far, not the entries visited, so networks missing from the
        // catalog use up no places. With maxLen 10 and twelve selected, two of them missing, all
        // ten others are shown and the null entry makes eleven.
        if (int(strip.size()) >= maxLen)
            break;
        // A network gone from the catalog has nothing to show.
        if (const auto* network = catalog.getAdditionalNetworkById(entry.id))
            strip.push_back(copyOf(*network));
    }
    strip.push_back(nullptr);
    return strip;
}

std::vector<AiModelPtr> guidedStrip(const AiData& catalog, const PromptConfig& config,
                                    bool isCheckpoint, int maxLen,
                                    const std::vector<AiData::Style>& stylesFilter,
                                    const std::vector<AiData::ContentType>& contentTypeFilter) {
    std::vector<AiModelPtr> strip;
    if (isCheckpoint) {
        auto list = filtered(catalog.checkpoints, [&](const AiData::AiModelCheckpoint& checkpoint) {
            // An empty style filter lets every checkpoint through. The network branch differs: an
            // empty content-type filter matches nothing and leaves only the closing null entry.
            return stylesFilter.empty() ||
                   std::any_of(checkpoint.styles.begin(), checkpoint.styles.end(),
                               [&](AiData::Style style) { return contains(stylesFilter, style); });
        });
        if (!stylesFilter.empty() && int(list.size()) > maxLen)
            list.resize(std::size_t(maxLen));
        // Moves the configured checkpoint to the front if it is in the list, and leaves the rest
        // in catalog order: ids 4, 7, 9 with 9 configured become 9, 4, 7.
        std::stable_partition(list.begin(), list.end(), [&](const auto* checkpoint) {
            return checkpoint->id == config.base_model_id;
        });
        for (const auto* checkpoint : list)
            if (int(strip.size()) < maxLen)
                strip.push_back(copyOf(*checkpoint));
    } else {
        auto list = filtered(catalog.additionalNetworks,
                             [&](const AiData::AiModelAdditionalNetwork& network) {
                                 return contains(contentTypeFilter, network.content_type);
                             });
        // Sorting comes before the cut to maxLen, so when too many networks match, the lightest
        // are the ones left out. Equal weights stay in catalog order.
        sortDescendingBy<AiData::AiModelAdditionalNetwork, float>(list, weightOf, &config);
        for (const auto* network : list)
            if (int(strip.size()) < maxLen)
                strip.push_back(copyOf(*network));
    }
    strip.push_back(nullptr);
    return strip;
}

} // namespace AiNetworkLists
} // namespace Tavelo
