/*
 * Stores AppManager's settings as integers and text under fixed keys. Plain integers pass through
 * storedInt and storeInt, id lists through storedIdList and storeIdList as JSON text, and the tag
 * filter goes straight to the store. Values are not range-checked in either direction, so a caller
 * has to cope with whatever number was stored. A getter and its setter are linked only by using
 * the same key text.
 */
#include "core/AppManager.h"
#include "platform/Json.h"
#include "platform/PreferenceStore.h"

// The stored settings of AppManager. Each access goes to the preference store,
// so every screen sees what another one stored a moment ago.

namespace Tavelo {

namespace {

int storedInt(const char* key, int defaultValue = 0) {
    return PreferenceStore::instance().getInt(QLatin1String(key), defaultValue);
}

void storeInt(const char* key, int value) {
    PreferenceStore::instance().setInt(QLatin1String(key), value);
}

// A list that cannot be read as numbers reads as empty, like no list at all.
std::vector<int> storedIdList(const char* key) {
    const QString text = PreferenceStore::instance().getString(QLatin1String(key));
    std::vector<int> ids;
    // Text that does not parse and JSON that is not an array both skip the loop, which leaves the
    // list empty.
    if (const auto json = parseJson(text.toStdString()); json && json->is_array()) {
        for (const auto& entry : *json) {
            // One entry that is not an integer discards the ids already collected: [3,"x",5] gives
            // an empty list, not 3 and 5.
            if (!entry.is_number_integer())
                return {};
            ids.push_back(entry.get<int>());
        }
    }
    return ids;
}

void storeIdList(const char* key, const std::vector<int>& ids) {
    // Order and duplicates are kept: the ids 4, 9, 4 are stored as an array of those three numbers
    // and read back the same way.
    PreferenceStore::instance().setString(QLatin1String(key),
                                          QString::fromStdString(dumpJson(Json(ids))));
}

} // namespace

int AppManager::popupCheckpointFilterBy() const {
    return storedInt("popupCheckpointFilterBy");
}
void AppManager::setPopupCheckpointFilterBy(int value) {
    storeInt("popupCheckpointFilterBy", value);
}
int AppManager::popupCheckpointSortBy() const {
    return storedInt("popupCheckpointSortBy");
}
void AppManager::setPopupCheckpointSortBy(int value) {
    storeInt("popupCheckpointSortBy", value);
}
int AppManager::popupAiNetworkFilterBy() const {
    return storedInt("popupAiNetworkFilterBy");
}
void AppManager::setPopupAiNetworkFilterBy(int value) {
    storeInt("popupAiNetworkFilterBy", value);
}
int AppManager::popupAiNetworkSortBy() const {
    return storedInt("popupAiNetworkSortBy");
}
void AppManager::setPopupAiNetworkSortBy(int value) {
    storeInt("popupAiNetworkSortBy", value);
}
int AppManager::tagSortBy() const {
    return storedInt("tagSortBy");
}
void AppManager::setTagSortBy(int value) {
    storeInt("tagSortBy", value);
}
// Kept under a key of its own, apart from isGuidedMode: setting one leaves the other as it was.
int AppManager::guidedMode() const {
    return storedInt("guidedMode");
}
void AppManager::setGuidedMode(int value) {
    storeInt("guidedMode", value);
}
int AppManager::guidedModeStepIndex() const {
    return storedInt("guidedModeStepIndex");
}
void AppManager::setGuidedModeStepIndex(int value) {
    storeInt("guidedModeStepIndex", value);
}

QString AppManager::tagFilterBy() const {
    return PreferenceStore::instance().getString(QStringLiteral("tagFilterBy"), QStringLiteral(""));
}

void AppManager::setTagFilterBy(const QString& value) {
    PreferenceStore::instance().setString(QStringLiteral("tagFilterBy"), value);
}

bool AppManager::isGuidedMode() const {
    // The default of 1 means guided mode is on until something has been stored. Stored numbers
    // other than 1 read as off.
    return storedInt("isGuidedMode", 1) == 1;
}
void AppManager::setIsGuidedMode(bool value) {
    storeInt("isGuidedMode", value ? 1 : 0);
}

std::vector<int> AppManager::favAiNetworIdList() const {
    // The spelling of this key is part of the stored data. Changing it, even in getter and setter
    // together, would make lists already saved read as empty.
    return storedIdList("favAiNetworIdList");
}

void AppManager::setFavAiNetworIdList(const std::vector<int>& value) {
    storeIdList("favAiNetworIdList", value);
}

std::vector<int> AppManager::favCheckpointIdList() const {
    return storedIdList("favCheckpointIdList");
}

void AppManager::setFavCheckpointIdList(const std::vector<int>& value) {
    storeIdList("favCheckpointIdList", value);
}

} // namespace Tavelo
