#pragma once

#include "generation/AiDataRecords.h"
#include "generation/JsonFields.h"

// Reading the remote catalog's objects into records, and writing records back
// for the log. Readers throw JsonFields::FieldError when an entry cannot be
// converted; the catalog's loader turns that into an empty list.
namespace Tavelo::CatalogJson {

AiDataRecords::AiModelCheckpoint checkpointFromJson(const Json& object);
AiDataRecords::AiModelAdditionalNetwork networkFromJson(const Json& object);
AiDataRecords::Tag tagFromJson(const Json& object);
AiDataRecords::SupriseMe supriseMeFromJson(const Json& object);

Json toJson(const AiDataRecords::AiModelCheckpoint& checkpoint);

} // namespace Tavelo::CatalogJson
