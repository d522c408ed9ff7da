/*
 * Turns parsed settings text into a PromptConfig, with the catalog resolving model and network
 * names. importedConfig builds a fresh configuration and keeps the prompts word for word. applyTo
 * changes an existing one: it settles the base model, takes network tags out of the prompt, strips
 * the app's additions from the ends and then copies the numbers that pass their checks. The order
 * matters, because the stripping depends on the chosen model and on the tags being gone.
 */
#include "generation/PictureSettings.h"

#include <algorithm>

namespace Tavelo::PictureSettings {

namespace {

// The sizes a picture's settings may set: what the diffusion servers make.
constexpr int MIN_SIDE = 64;
constexpr int MAX_SIDE = 2048;

// Trims white space at both ends and commas at the end, repeatedly: "a, b, , " becomes "a, b".
QString trimmedEnd(QString text) {
    text = text.trimmed();
    while (text.endsWith(u','))
        text = text.chopped(1).trimmed();
    return text;
}

// Matches only at the very end of the text, and tidies the separator left behind so that the next
// suffix can match.
void chopSuffix(QString& text, const QString& suffix) {
    if (!suffix.isEmpty() && text.endsWith(suffix))
        text = trimmedEnd(text.chopped(suffix.size()));
}

// `network` points into the catalog's own list, so an entry must not outlive the catalog or a
// change to that list.
struct NamedNetwork {
    const AiData::AiModelAdditionalNetwork* network;
    float weight;
};

// Takes the catalog's networks that `prompt` names out of it (with the
// trigger word the app writes before each), in catalog order, with the
// weight written there.
std::vector<NamedNetwork> takeNetworks(QString& prompt, const AiData& catalog) {
    std::vector<NamedNetwork> named;
    for (const auto& network : catalog.additionalNetworks) {
        const NetworkPromptTag tag = networkPromptTag(network);
        const qsizetype at = prompt.indexOf(tag.open);
        // The closing tag is searched only after the opening one; a network with either missing is
        // skipped and the prompt left alone.
        const qsizetype close = at < 0 ? -1 : prompt.indexOf(tag.close, at + tag.open.size());
        if (close < 0)
            continue;
        bool ok = false;
        const float weight =
            prompt.mid(at + tag.open.size(), close - at - tag.open.size()).toFloat(&ok);
        qsizetype start = at;
        qsizetype end = close + tag.close.size();
        // The separator after the tag goes too, and so does the trigger word if it stands directly
        // before: "cat, trigger, TAG, dog" becomes "cat, dog". A trigger word elsewhere in the
        // prompt stays.
        if (prompt.mid(end, 2) == QLatin1String(", "))
            end += 2;
        const QString trigger = network.trigger_word + QLatin1String(", ");
        if (!network.trigger_word.isEmpty() && at >= trigger.size() &&
            prompt.mid(at - trigger.size(), trigger.size()) == trigger)
            start -= trigger.size();
        prompt.remove(start, end - start);
        // A weight that does not read as a number falls back to the network's default.
        named.push_back({&network, ok ? weight : network.default_weight});
    }
    return named;
}

void selectNetworks(PromptConfig& config, const std::vector<NamedNetwork>& named) {
    // Earlier selections are dropped even when the prompt names no network.
    config.selectedAiNetworks.clear();
    // A job shares the selected weights out among its networks; the picture
    // therefore names each with its share.
    const auto count = float(named.size());
    for (const auto& entry : named) {
        // Undoes the sharing: two networks written with 0.4 each are selected with 0.8. The clamp
        // applies only where the network has a real range, as std::clamp needs its bounds in
        // order.
        float weight = entry.weight * count;
        if (entry.network->max_weight > entry.network->min_weight)
            weight = std::clamp(weight, entry.network->min_weight, entry.network->max_weight);
        config.AddAiNetowrk(*entry.network, weight);
    }
}

} // namespace

PromptConfig importedConfig(const GenerationInfotext& info, const AiData& catalog) {
    PromptConfig config(RequestType::TXT2IMG);
    config.positive_prompt = info.prompt;
    config.negative_prompt = info.negativePrompt;
    config.steps = info.steps.value_or(FALLBACK_STEPS);
    config.sampler_index = info.sampler ? std::optional(*info.sampler) : std::nullopt;
    config.cfg = info.cfgScale.value_or(FALLBACK_CFG);
    config.seed = info.seed.value_or(FALLBACK_SEED);
    const auto* checkpoint = info.model ? catalog.getCheckpointByName(*info.model) : nullptr;
    config.base_model_id = checkpoint ? checkpoint->id : FALLBACK_BASE_MODEL_ID;
    return config;
}

QStringList applyTo(PromptConfig& config, const GenerationInfotext& info, const AiData& catalog) {
    QStringList set{QStringLiteral("prompt")};
    // Comes first because the base model decides which checkpoint prompts are stripped below. An
    // unknown name keeps the configuration's model, and that model's prompts are used.
    if (const auto* checkpoint = info.model ? catalog.getCheckpointByName(*info.model) : nullptr) {
        config.base_model_id = checkpoint->id;
        set.append(QStringLiteral("model"));
    }
    QString prompt = info.prompt;
    // Works on a copy of the prompt, before the suffixes: a tag left at the end would keep them
    // from matching.
    const auto named = takeNetworks(prompt, catalog);
    selectNetworks(config, named);
    if (!named.empty())
        set.append(QStringLiteral("networks"));
    // A picture this app made carries the prompts as the job sent them.
    prompt = trimmedEnd(prompt);
    chopSuffix(prompt, AiData::POSITIVE_PROMPT_PORTRAIT_PHOTOGRAPHY);
    chopSuffix(prompt, AiData::POSITIVE_PROMPT_PORTRAIT_ANIMATION);
    QString negative = trimmedEnd(info.negativePrompt);
    // The suffix is trimmed the same way as the text; with a trailing comma it could not match a
    // text that has lost its own.
    chopSuffix(negative, trimmedEnd(AiData::NEGATIVE_PROMPT_GENERAL));
    if (const auto* checkpoint = catalog.getCheckpointById(config.base_model_id)) {
        chopSuffix(prompt, trimmedEnd(checkpoint->positive_prompt));
        chopSuffix(negative, trimmedEnd(checkpoint->negative_prompt));
    }
    config.positive_prompt = prompt;
    config.negative_prompt = negative;
    if (info.steps && *info.steps > 0) {
        config.steps = *info.steps;
        set.append(QStringLiteral("steps"));
    }
    if (info.sampler && AiData::SAMPLERS.contains(*info.sampler)) {
        config.sampler_index = *info.sampler;
        set.append(QStringLiteral("sampler"));
    }
    if (info.cfgScale && *info.cfgScale > 0) {
        config.cfg = *info.cfgScale;
        set.append(QStringLiteral("CFG"));
    }
    // Unlike steps and CFG, a seed has no lower limit here, so 0 is taken over.
    if (info.seed) {
        config.seed = *info.seed;
        set.append(QStringLiteral("seed"));
    }
    const auto fits = [](std::optional<int> side) {
        return side && *side >= MIN_SIDE && *side <= MAX_SIDE;
    };
    // Both sides must lie within 64 to 2048 or neither is set: 512 x 4096 leaves the old size,
    // rather than mixing one new side with one old.
    if (fits(info.width) && fits(info.height)) {
        config.width = *info.width;
        config.height = *info.height;
        set.append(QStringLiteral("size"));
    }
    return set;
}

} // namespace Tavelo::PictureSettings
