/*
 * Holds the names and defaults that go with a request type, and the lookups and edits of a
 * configuration's selected networks and tags. Networks are found by id with a linear search
 * through the selection. The edits here change memory only; storing them takes a separate save().
 */
#include "generation/PromptConfig.h"

#include <algorithm>

namespace Tavelo {

// The names are part of the storage key, so changing one cuts off the configurations already
// stored under it. A value outside the enumerators gives an empty string.
QString requestTypeName(RequestType type) {
    switch (type) {
    case RequestType::TXT2IMG:
        return QStringLiteral("TXT2IMG");
    case RequestType::UPSCALE:
        return QStringLiteral("UPSCALE");
    case RequestType::INPAINT:
        return QStringLiteral("INPAINT");
    case RequestType::IMG2IMG:
        return QStringLiteral("IMG2IMG");
    case RequestType::POSE:
        return QStringLiteral("POSE");
    }
    return {};
}

QString requestTypeTitle(RequestType type) {
    switch (type) {
    case RequestType::TXT2IMG:
        return QStringLiteral("Text to image");
    case RequestType::UPSCALE:
        return QStringLiteral("Upscale");
    case RequestType::INPAINT:
        return QStringLiteral("Inpaint");
    case RequestType::IMG2IMG:
        return QStringLiteral("Image to image");
    case RequestType::POSE:
        return QStringLiteral("Pose");
    }
    return requestTypeName(type);
}

// Stored numbers come through here, so the range is checked before the cast. With five request
// types, 0 to 4 are accepted, and -1 or 5 gives no value.
std::optional<RequestType> requestTypeFromNumber(int number) {
    if (number < 0 || number >= static_cast<int>(ALL_REQUEST_TYPES.size()))
        return std::nullopt;
    return static_cast<RequestType>(number);
}

PromptConfig::PromptConfig(RequestType type)
    : requestType(type) {
    // Only departures from the member initialisers are set. UPSCALE, for example, takes 25 steps
    // instead of 20, while IMG2IMG and POSE keep the denoise strength 0.5 and a batch of 1.
    switch (type) {
    case RequestType::TXT2IMG:
        batch_size = 4;
        denoise_strength = 0.25f;
        break;
    case RequestType::UPSCALE:
        steps = 25;
        denoise_strength = 0.25f;
        break;
    case RequestType::INPAINT:
        denoise_strength = 0.75f;
        inpaint_full_res = true;
        break;
    case RequestType::IMG2IMG:
    case RequestType::POSE:
        break;
    }
    // Every new configuration therefore names a sampler; the optional becomes empty only through a
    // later change.
    sampler_index = type == RequestType::UPSCALE ? AiData::SAMPLER_INDEX_DPM_PP_SDE_KARRAS
                                                 : AiData::SAMPLER_INDEX_DPM_PP_2M_KARRAS;
}

bool PromptConfig::IsSelected(const AiData::AiModelAdditionalNetwork& aiMdoel) const {
    return std::any_of(selectedAiNetworks.begin(), selectedAiNetworks.end(),
                       [&](const SelectedAiNetwork& entry) { return entry.id == aiMdoel.id; });
}

// The entry itself is returned, so a caller can change its weight in place.
PromptConfig::SelectedAiNetwork* PromptConfig::GetSelectedAiNetowrkById(int id) {
    const auto it = std::find_if(selectedAiNetworks.begin(), selectedAiNetworks.end(),
                                 [id](const SelectedAiNetwork& entry) { return entry.id == id; });
    return it == selectedAiNetworks.end() ? nullptr : &*it;
}

float PromptConfig::GetSelectedAiNetowrkWeigthById(int id) const {
    const auto it = std::find_if(selectedAiNetworks.begin(), selectedAiNetworks.end(),
                                 [id](const SelectedAiNetwork& entry) { return entry.id == id; });
    // 0 is also a possible weight, so it does not prove that the network is unselected; IsSelected
    // tells the two apart.
    return it == selectedAiNetworks.end() ? 0.0f : it->weight;
}

PromptConfig::SelectedAiNetwork*
PromptConfig::AddAiNetowrk(const AiData::AiModelAdditionalNetwork& aiNetwork, float weight) {
    // This test is what keeps one entry per id; a repeated call leaves the existing weight as it
    // was.
    if (IsSelected(aiNetwork))
        return nullptr;
    return &selectedAiNetworks.emplace_back(aiNetwork.id, weight);
}

// Does nothing when the network is not selected.
void PromptConfig::RemoveAiNetwork(const AiData::AiModelAdditionalNetwork& aiNetwork) {
    std::erase_if(selectedAiNetworks,
                  [&](const SelectedAiNetwork& entry) { return entry.id == aiNetwork.id; });
}

bool PromptConfig::isSelectedTag(int id) const {
    return std::find(selectedTags.begin(), selectedTags.end(), id) != selectedTags.end();
}

} // namespace Tavelo
