#pragma once

#include "generation/PromptConfig.h"

#include <vector>

// The five live configurations, one per request type, as AppManager holds
// them in `promptConfigList`. AppManager's loadPromptConfigList,
// getPromptConfig and replacePromptConfig forward to these.
namespace Tavelo::PromptConfigList {

// Builds the list anew from storage: TXT2IMG, UPSCALE, INPAINT, IMG2IMG, POSE.
void loadPromptConfigList(std::vector<PromptConfig>& list);

// The first configuration of that type, or null. Screens edit it in place; the
// pointer stays valid until the list next changes (replacePromptConfig).
PromptConfig* getPromptConfig(std::vector<PromptConfig>& list, RequestType requestType);

// Starts the type's configuration afresh from another one: the type's
// defaults with the other's prompts, size, tags, checkpoint and networks. The
// stored key is erased and stays absent until a screen saves.
void replacePromptConfig(std::vector<PromptConfig>& list, RequestType requestType,
                         const PromptConfig& newPromptConfig);

} // namespace Tavelo::PromptConfigList
