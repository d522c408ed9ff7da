#pragma once

#include "generation/AiDataRecords.h"
#include "generation/JsonFields.h"

#include <optional>
#include <string_view>
#include <vector>

// Reading the remote catalog's objects into records, and writing records back
// for the log. Readers throw JsonFields::FieldError when an entry cannot be
// converted; the catalog's loader turns that into an empty list.
namespace Tavelo::CatalogJson {

AiDataRecords::AiModelCheckpoint checkpointFromJson(const Json& object);
AiDataRecords::AiModelAdditionalNetwork networkFromJson(const Json& object);
AiDataRecords::Tag tagFromJson(const Json& object);
AiDataRecords::SupriseMe supriseMeFromJson(const Json& object);

// A whole list read straight from its text by simdjson when every entry
// converts; none for any other text, which the Json readers above then judge
// (and log). Where both read a text they give the same records.
template <typename Record>
std::optional<std::vector<Record>> readListFast(std::string_view text);

Json toJson(const AiDataRecords::AiModelCheckpoint& checkpoint);

} // namespace Tavelo::CatalogJson
