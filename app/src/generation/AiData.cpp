/*
 * Turns four JSON texts into the catalog's lists and answers look-ups by scanning them. Each load
 * function goes through parseList(), which tries the fast reader first and falls back to the
 * general one, and then replaces its list, even when the result is empty. The look-ups return
 * pointers into these vectors, so a pointer holds only until that list is loaded again. Nothing
 * here takes a lock.
 */
#include "generation/AiData.h"

#include "generation/AiDataRecordsJson.h"
#include "platform/Log.h"

#include <algorithm>

namespace Tavelo {
namespace {

bool isBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// One catalog list from its remote JSON text. A missing or blank value, or
// JSON null, is no list. A text that is not a JSON array, or an entry that
// cannot be converted, is logged and leaves the list empty, so that start-up
// goes on with what the other lists hold.
template <typename Record, typename ReadEntry>
std::vector<Record> parseList(std::string_view text, const char* key, ReadEntry readEntry) {
    // all_of() is true for an empty range, so a missing value ends here too, without an error line
    // in the log.
    if (isBlank(text))
        return {};
    // The fast reader gives no reasons: a text it declines is parsed again below, where a failure
    // can be logged with its entry. An optional that holds an empty list still counts as success.
    if (auto records = CatalogJson::readListFast<Record>(text))
        return std::move(*records);
    const auto json = parseJson(text);
    // JSON null passes this check because it means no list, not a broken one.
    if (!json || !(json->is_array() || json->is_null())) {
        Log::error(QStringLiteral("AiData: \"%1\" is not a JSON array; the list stays empty")
                       .arg(QLatin1String(key)),
                   Log::generation());
        return {};
    }
    std::vector<Record> records;
    if (json->is_null())
        return records;
    records.reserve(json->size());
    try {
        for (const auto& entry : *json)
            records.push_back(readEntry(entry));
    } catch (const JsonFields::FieldError& error) {
        // records holds just the entries converted so far, so its size is the zero-based index of
        // the failing one: after two good entries the log says entry 2.
        Log::error(QStringLiteral("AiData: entry %1 of \"%2\" cannot be converted (%3); the list "
                                  "stays empty")
                       .arg(records.size())
                       .arg(QLatin1String(key), QString::fromUtf8(error.what())),
                   Log::generation());
        // One bad entry drops the good ones before it as well.
        return {};
    }
    return records;
}

// The decltype only names the pointer type and evaluates nothing, so an empty list is fine here.
template <typename List, typename Matches>
auto findFirst(const List& list, Matches matches) -> decltype(&list.front()) {
    const auto it = std::find_if(list.begin(), list.end(), matches);
    return it == list.end() ? nullptr : &*it;
}

} // namespace

AiData& AiData::Instance() {
    static AiData catalog;
    return catalog;
}

void AiData::loadFromTexts(std::string_view checkpointsText, std::string_view networksText,
                           std::string_view tagsText, std::string_view supriseMeText) {
    loadTags(tagsText);
    loadCheckpoints(checkpointsText);
    loadAdditionalNetworks(networksText);
    loadSurpriseMePrompts(supriseMeText);
}

void AiData::loadTags(std::string_view text) {
    tags = parseList<Tag>(text, KEY_TAGS, CatalogJson::tagFromJson);
    Log::info(QStringLiteral("load tags: %1").arg(tags.size()), Log::generation());
}

void AiData::loadCheckpoints(std::string_view text) {
    checkpoints =
        parseList<AiModelCheckpoint>(text, KEY_CHECKPOINTS, CatalogJson::checkpointFromJson);
    // The whole list as JSON is a sizeable part of a catalog load: made only
    // when the line is written.
    if (!Log::generation().isInfoEnabled())
        return;
    auto list = Json::array();
    for (const auto& checkpoint : checkpoints)
        list.push_back(CatalogJson::toJson(checkpoint));
    Log::info(QString::fromStdString(dumpJson(list)), Log::generation());
}

void AiData::loadAdditionalNetworks(std::string_view text) {
    additionalNetworks = parseList<AiModelAdditionalNetwork>(text, KEY_ADDITIONAL_NETWORKS,
                                                             CatalogJson::networkFromJson);
}

void AiData::loadSurpriseMePrompts(std::string_view text) {
    // The other lists are assigned whole; this one is appended to, so without clear() a reload
    // would keep the old prompts.
    surpriseMePrompts.clear();
    for (auto& entry : parseList<SupriseMe>(text, KEY_SUPRISE_ME, CatalogJson::supriseMeFromJson))
        surpriseMePrompts.append(std::move(entry.prompt));
}

const AiData::AiModelCheckpoint* AiData::getCheckpointById(int id) const {
    return findFirst(checkpoints, [id](const auto& checkpoint) { return checkpoint.id == id; });
}

const AiData::AiModelCheckpoint* AiData::getCheckpointByName(const QString& model_name) const {
    return findFirst(checkpoints,
                     [&](const auto& checkpoint) { return checkpoint.model_name == model_name; });
}

const AiData::AiModelAdditionalNetwork* AiData::getAdditionalNetworkById(int id) const {
    return findFirst(additionalNetworks, [id](const auto& network) { return network.id == id; });
}

const AiData::AiModelAdditionalNetwork*
AiData::getAdditionalNetworkByName(const QString& display_name) const {
    return findFirst(additionalNetworks,
                     [&](const auto& network) { return network.display_name == display_name; });
}

const AiData::Tag* AiData::getTagById(int id) const {
    return findFirst(tags, [id](const Tag& tag) { return tag.tag_id == id; });
}

std::vector<int> AiData::getTagTypeIds() const {
    std::vector<int> typeIds;
    // A linear search keeps the order of first appearance: type ids 3, 1, 3 give {3, 1}.
    for (const auto& tag : tags) {
        if (std::find(typeIds.begin(), typeIds.end(), tag.type_id) == typeIds.end())
            typeIds.push_back(tag.type_id);
    }
    return typeIds;
}

QString AiData::getTagTypeByTypeId(int type_id) const {
    // Tags of one type are taken to share a type name, so the first one answers for the type.
    const auto* tag = findFirst(tags, [type_id](const Tag& t) { return t.type_id == type_id; });
    return tag ? tag->tag_type_name : QString();
}

} // namespace Tavelo
