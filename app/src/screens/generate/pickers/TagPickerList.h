#pragma once

#include "generation/AiData.h"

#include <QString>
#include <optional>
#include <vector>

namespace Tavelo {

class PromptConfig;

// Which catalog tags the tag picker lists, and in which order.
namespace TagPickerList {

inline const QString FILTER_ALL = QStringLiteral("All");
inline const QString FILTER_SELECTED = QStringLiteral("Selected");

enum SortBy { SELECTED_FIRST = 0, CONTENT_TYPE = 1, NAME = 2 };
// The sort dropdown's entries, by index.
QStringList sortEntries();

// The tags kept by the filter ("All", "Selected", a tag type name; any other
// text keeps none) and the search text (blank: no search), in the sort
// order; sorts are stable, names compared in the current locale.
std::vector<AiData::Tag> listTags(const std::vector<AiData::Tag>& catalog,
                                  const PromptConfig& config, const QString& filterBy,
                                  const std::optional<QString>& searchText, int sortBy);

} // namespace TagPickerList
} // namespace Tavelo
