/*
 * Builds the prompt texts of a job from the ids and texts a PromptConfig holds. Ids are looked up
 * in the AiData catalog on every call and nothing is cached, so a changed selection shows in the
 * next call. The positive prompt runs in the order tags, the user's text, the checkpoint's text,
 * networks, style; the negative one is the user's text, the checkpoint's and a general ending.
 */
#include "generation/PromptConfig.h"

#include <algorithm>
#include <charconv>

namespace Tavelo {
namespace {

// The file name before its last ".", the whole name when it has none.
QString nameBeforeLastDot(const QString& filename) {
    // "ink.v2.safetensors" becomes "ink.v2"; only the last extension goes.
    const auto dot = filename.lastIndexOf(u'.');
    return dot < 0 ? filename : filename.left(dot);
}

struct Brackets {
    QLatin1String open;
    QLatin1String close;
};

Brackets networkBrackets(AiData::ModelType type) {
    switch (type) {
    case AiData::ModelType::LORA:
        return {QLatin1String("<lora:"), QLatin1String(">")};
    case AiData::ModelType::TEXTUAL_INVASTION:
        return {QLatin1String("("), QLatin1String(")")};
    default:
        return {QLatin1String("<"), QLatin1String(">")};
    }
}

} // namespace

NetworkPromptTag networkPromptTag(const AiData::AiModelAdditionalNetwork& network) {
    const auto brackets = networkBrackets(network.model_type);
    // The weight belongs between the two parts: a LORA in "ink.v2.safetensors" gives
    // "<lora:ink.v2:" and ">", and with the weight 0.4 it reads "<lora:ink.v2:0.4>".
    return {brackets.open + nameBeforeLastDot(network.filename) + u':', brackets.close};
}

QString formatNetworkWeight(float weight) {
    // Locale-independent on purpose: a decimal comma would break the prompt
    // syntax the server parses.
    char digits[32];
    // Seven digits hide the rounding noise of a float, so 0.8f prints as 0.8. std::to_chars writes
    // no terminating zero, which is why the length is taken from `end`.
    const auto end =
        std::to_chars(digits, digits + sizeof digits, weight, std::chars_format::general, 7).ptr;
    auto text = QString::fromLatin1(digits, end - digits);
    // Very small weights come out in exponent form, 0.00001 as "1e-05", and are written with a
    // capital E.
    text.replace(u'e', u'E');
    return text;
}

bool PromptConfig::hasSelectedTags(int tag_type_id) const {
    const auto& catalog = AiData::Instance();
    return std::any_of(selectedTags.begin(), selectedTags.end(), [&](int id) {
        const auto* tag = catalog.getTagById(id);
        // A selected id that the catalog lacks has no type and so matches none.
        return tag && tag->type_id == tag_type_id;
    });
}

QString PromptConfig::getAiNetworkPromptText() const {
    const auto& catalog = AiData::Instance();
    // Counts every selected network, including those skipped below for lack of a catalog entry.
    // Two networks of weight 0.8 are written with 0.4 each. With none selected the loop does not
    // run, so nothing is divided by zero.
    const auto count = static_cast<float>(selectedAiNetworks.size());
    QString text;
    for (const auto& entry : selectedAiNetworks) {
        const auto* network = catalog.getAdditionalNetworkById(entry.id);
        if (!network)
            continue;
        const NetworkPromptTag tag = networkPromptTag(*network);
        // The weights of all selected networks are shared out among them.
        text += network->trigger_word + QLatin1String(", ") + tag.open +
                formatNetworkWeight(entry.weight / count) + tag.close + QLatin1String(", ");
    }
    return text;
}

QString PromptConfig::getStylePrompt(int modelId) const {
    const auto* checkpoint = AiData::Instance().getCheckpointById(modelId);
    // A checkpoint the catalog does not know counts as not realistic and gets the animation
    // prompt.
    const bool realistic =
        checkpoint && std::find(checkpoint->styles.begin(), checkpoint->styles.end(),
                                AiData::Style::REALISTIC) != checkpoint->styles.end();
    return realistic ? AiData::POSITIVE_PROMPT_PORTRAIT_PHOTOGRAPHY
                     : AiData::POSITIVE_PROMPT_PORTRAIT_ANIMATION;
}

QString PromptConfig::getPositivePrompt() const {
    const auto& catalog = AiData::Instance();
    QStringList tagTexts;
    for (const int id : selectedTags) {
        if (const auto* tag = catalog.getTagById(id))
            tagTexts.append(u'(' + tag->alias + u')');
    }
    const auto* checkpoint = catalog.getCheckpointById(base_model_id);
    return tagTexts.join(QLatin1String(", ")) + positive_prompt +
           (checkpoint ? checkpoint->positive_prompt : QString()) + getAiNetworkPromptText() +
           getStylePrompt(base_model_id);
}

QString PromptConfig::getNegativePrompt() const {
    const auto* checkpoint = AiData::Instance().getCheckpointById(base_model_id);
    return negative_prompt + (checkpoint ? checkpoint->negative_prompt : QString()) +
           AiData::NEGATIVE_PROMPT_GENERAL;
}

} // namespace Tavelo
