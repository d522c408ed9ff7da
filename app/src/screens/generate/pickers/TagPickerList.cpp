/*
 * Copies the catalog tags that pass both the filter and the search into a new vector and sorts
 * that copy, so the catalog itself keeps its order. Selection is read from the PromptConfig passed
 * in, for the "Selected" filter as well as for the sort that puts selected tags first.
 */
#include "screens/generate/pickers/TagPickerList.h"

#include "generation/PromptConfig.h"

#include <QCollator>
#include <algorithm>

namespace Tavelo::TagPickerList {

// Entries stand in the order of the SortBy values, so an index into this list can serve as the
// sortBy argument of listTags.
QStringList sortEntries() {
    return {QStringLiteral("Selected first"), QStringLiteral("Content Type"),
            QStringLiteral("Name")};
}

namespace {

bool passesFilter(const AiData::Tag& tag, const PromptConfig& config, const QString& filterBy) {
    // The two fixed names are tested before tag types, so a type called "All" or "Selected" could
    // not be filtered by its name.
    if (filterBy == FILTER_ALL)
        return true;
    if (filterBy == FILTER_SELECTED)
        return config.isSelectedTag(tag.tag_id);
    return tag.tag_type_name == filterBy;
}

void sortTags(std::vector<AiData::Tag>& tags, const PromptConfig& config, int sortBy) {
    const QCollator collator; // the current locale's
    switch (sortBy) {
    case SELECTED_FIRST:
        // Catalog order survives inside both groups: A, B, C, D with B and D selected becomes B,
        // D, A, C.
        std::stable_partition(tags.begin(), tags.end(), [&](const AiData::Tag& tag) {
            return config.isSelectedTag(tag.tag_id);
        });
        break;
    case CONTENT_TYPE:
        std::stable_sort(tags.begin(), tags.end(), [&](const AiData::Tag& a, const AiData::Tag& b) {
            return collator.compare(a.tag_type_name, b.tag_type_name) < 0;
        });
        break;
    case NAME:
        std::stable_sort(tags.begin(), tags.end(), [&](const AiData::Tag& a, const AiData::Tag& b) {
            return collator.compare(a.name, b.name) < 0;
        });
        break;
    // An unknown sortBy leaves the tags in catalog order.
    default:
        break;
    }
}

} // namespace

std::vector<AiData::Tag> listTags(const std::vector<AiData::Tag>& catalog,
                                  const PromptConfig& config, const QString& filterBy,
                                  const std::optional<QString>& searchText, int sortBy) {
    // A blank search is no search; otherwise the text counts as typed, so a
    // leading blank must be matched too.
    const bool searching = searchText && !searchText->trimmed().isEmpty();
    const QString needle = searching ? searchText->toLower() : QString();
    std::vector<AiData::Tag> tags;
    for (const AiData::Tag& tag : catalog)
        if (passesFilter(tag, config, filterBy) &&
            (!searching || tag.name.toLower().contains(needle)))
            tags.push_back(tag);
    sortTags(tags, config, sortBy);
    return tags;
}

} // namespace Tavelo::TagPickerList
