/*
 * Keeps each request type's configuration in the preference store as JSON text under its own key.
 * Loading always yields a usable configuration: a stored text that cannot be used is logged and
 * the type's defaults stand in. Saving writes the whole configuration, and the tag edits end with
 * such a save.
 */
#include "generation/PromptConfig.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"

namespace Tavelo {

QString PromptConfig::storageKey(RequestType requestType) {
    return QStringLiteral("PromptConfig") + requestTypeName(requestType);
}

PromptConfig PromptConfig::load(RequestType requestType) {
    const auto text = PreferenceStore::instance().getString(storageKey(requestType)).toStdString();
    PromptConfig config(requestType);
    // An empty text or an empty object counts as nothing stored, so the defaults are used without
    // a warning.
    if (!text.empty() && text != "{}") {
        // A stored form that lacks "requestType" belongs to the key it is
        // stored under; one that names another type is not this type's.
        auto stored = fromJsonText(text, requestType);
        // Accepting it would leave the list with two configurations of one type and none of the
        // type asked for. Turning it into a failure sends it through the same warning as
        // unreadable text.
        if (stored && stored->requestType != requestType)
            stored = Outcome<PromptConfig>::failure(
                QStringLiteral("the stored configuration is of the type %1")
                    .arg(requestTypeName(stored->requestType)));
        // The text was read into a separate object, so after a failure `config` still has its
        // untouched defaults.
        if (stored)
            config = std::move(stored).value();
        else
            Log::warning(QStringLiteral("PromptConfig.load(): ") + stored.message(),
                         Log::generation());
    }
    Log::info(QStringLiteral("PromptConfig.load(): ") + config.Serialize(), Log::generation());
    return config;
}

void PromptConfig::erase(RequestType requestType) {
    auto& store = PreferenceStore::instance();
    store.deleteKey(storageKey(requestType));
    store.save();
}

void PromptConfig::save() const {
    const auto json = Serialize();
    auto& store = PreferenceStore::instance();
    store.setString(storageKey(requestType), json);
    store.save();
    Log::info(QStringLiteral("PromptConfig.save(): ") + json, Log::generation());
}

// Tag selection changes are saved at once.
void PromptConfig::AddSelectedTag(int id) {
    // Keeps the tags free of duplicates. The save below happens even when the tag was already
    // there, and it also stores whatever else was edited since the last save.
    if (!isSelectedTag(id))
        selectedTags.push_back(id);
    save();
}

void PromptConfig::RemoveSelectedTag(int id) {
    std::erase(selectedTags, id);
    save();
}

void PromptConfig::ClearSelectedTags() {
    selectedTags.clear();
    save();
}

} // namespace Tavelo
