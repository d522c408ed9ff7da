/*
 * Keeps a caller-owned list of prompts and its stored copy in step. A change is made in the
 * caller's list first, then the whole list is written out again. Loading accepts whatever is
 * stored and keeps the entries it can use.
 */
#include "generation/PromptHistory.h"

#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"

namespace Tavelo::PromptHistory {

namespace {

const char* const STRING_LIST = "stringList";

void store(const QStringList& promptHistory) {
    Json list = Json::array();
    for (const QString& prompt : promptHistory)
        list.push_back(prompt.toStdString());
    Json wrapper = Json::object();
    wrapper[STRING_LIST] = std::move(list);
    PreferenceStore& prefs = PreferenceStore::instance();
    prefs.setString(STORAGE_KEY, QString::fromStdString(dumpJson(wrapper)));
    prefs.save();
}

} // namespace

QStringList loadPromptHistory() {
    // The "{}" default parses as an object without a list, so a first start returns empty without
    // the warning below.
    const QString text = PreferenceStore::instance().getString(STORAGE_KEY, QStringLiteral("{}"));
    const std::optional<Json> wrapper = parseJson(text.toStdString());
    QStringList promptHistory;
    if (!wrapper || !wrapper->is_object()) {
        Log::warning(QStringLiteral("The stored prompt history is unreadable; it starts empty"));
        return promptHistory;
    }
    const auto list = wrapper->find(STRING_LIST);
    if (list == wrapper->end() || !list->is_array())
        return promptHistory;
    for (const Json& prompt : *list)
        if (prompt.is_string())
            promptHistory.append(QString::fromStdString(prompt.get<std::string>()));
    return promptHistory;
}

void AddPromptHistory(QStringList& promptHistory, int maxPromptHistory, const QString& text) {
    // Only a repeat of the newest prompt is folded: A, B, A keeps all three.
    if (!promptHistory.isEmpty() && QString::localeAwareCompare(promptHistory.last(), text) == 0)
        return;
    promptHistory.append(text);
    // With a limit of 3, adding D to A, B, C drops A. A negative limit counts as 0; unclamped, it
    // would keep the loop running on an empty list.
    while (promptHistory.size() > std::max(maxPromptHistory, 0))
        promptHistory.removeFirst();
    store(promptHistory);
}

void ClearPromptHistory(QStringList& promptHistory) {
    promptHistory.clear();
    store(promptHistory);
}

} // namespace Tavelo::PromptHistory
