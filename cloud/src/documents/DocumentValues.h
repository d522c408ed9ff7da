#pragma once

// What both backends share about names and values: the checks every call
// makes before touching a database, the stored text form of a document, and
// the ids the store chooses.

#include "DocumentStore.h"

#include <optional>
#include <string>

namespace tavelo::documents {

// Why a name, id, document or query cannot be stored or run; nullopt when it
// can. Callers with outside input ask first, so that they can refuse it; the
// store's own checks (check*) throw DocumentError "invalid-argument".
using Problem = std::optional<std::string>;

// [A-Za-z_][A-Za-z0-9_]{0,63}
bool isFieldName(const std::string& name);
Problem collectionNameProblem(const std::string& name);
Problem fieldNameProblem(const std::string& name);
Problem documentIdProblem(const std::string& id);
// A document's fields: a JSON object whose values are all storable.
Problem fieldsProblem(const nlohmann::ordered_json& fields);
Problem queryProblem(const Query& q);

void checkCollectionName(const std::string& name);
void checkFieldName(const std::string& name);
void checkDocumentId(const std::string& id);
void checkFields(const nlohmann::ordered_json& fields);
void checkQuery(const Query& q);

// The exact text a document is stored as; reading it back gives the same
// value, types and key order.
std::string encodeFields(const nlohmann::ordered_json& fields);
nlohmann::ordered_json decodeFields(const std::string& text);

// The stored fields with the top-level fields of patch set over them;
// existing keys keep their place, new keys go at the end.
nlohmann::ordered_json mergeTopLevel(nlohmann::ordered_json stored,
                                     const nlohmann::ordered_json& patch);

// 20 random alphanumerics.
std::string newDocumentId();

} // namespace tavelo::documents
