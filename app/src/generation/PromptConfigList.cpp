/*
 * Manages a caller's list that holds one configuration per request type: filled from storage,
 * searched by type, and edited by swapping an entry for a fresh one. A replacement goes to the end
 * of the list, so entries must be found by type and not by a fixed index.
 */
#include "generation/PromptConfigList.h"

#include <algorithm>

namespace Tavelo::PromptConfigList {

void loadPromptConfigList(std::vector<PromptConfig>& list) {
    list.clear();
    for (const auto type : ALL_REQUEST_TYPES)
        list.push_back(PromptConfig::load(type));
}

PromptConfig* getPromptConfig(std::vector<PromptConfig>& list, RequestType requestType) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const PromptConfig& config) {
        return config.requestType == requestType;
    });
    return it == list.end() ? nullptr : &*it;
}

void replacePromptConfig(std::vector<PromptConfig>& list, RequestType requestType,
                         const PromptConfig& newPromptConfig) {
    // The source may be an element of the list itself, so take what is kept
    // before the list changes.
    const PromptConfig source = newPromptConfig;
    // The stored form must go before load() runs, or load() would bring the old settings back in
    // place of the defaults.
    PromptConfig::erase(requestType);
    std::erase_if(list,
                  [&](const PromptConfig& config) { return config.requestType == requestType; });
    auto fresh = PromptConfig::load(requestType);
    // Only what is copied here carries over. Seed, steps, cfg, sampler and picture paths, among
    // others, stay at the new type's defaults.
    fresh.positive_prompt = source.positive_prompt;
    fresh.negative_prompt = source.negative_prompt;
    fresh.width = source.width;
    fresh.height = source.height;
    for (const int tag : source.selectedTags)
        fresh.selectedTags.push_back(tag);
    fresh.base_model_id = source.base_model_id;
    for (const auto& entry : source.selectedAiNetworks)
        fresh.selectedAiNetworks.emplace_back(entry.id, entry.weight);
    list.push_back(std::move(fresh));
}

} // namespace Tavelo::PromptConfigList
