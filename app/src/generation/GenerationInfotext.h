#pragma once

#include <QString>
#include <optional>

namespace Tavelo {

// The settings a diffusion server writes into its pictures, read back from
// that text: the prompt, then "Negative prompt: ..." when there is one, then
// the line of `Key: value` entries ("Steps: 20, Sampler: Euler a, ...").
// Every field is found or left empty; numbers that do not read stay empty.
struct GenerationInfotext {
    QString prompt;
    QString negativePrompt;
    std::optional<int> steps;
    std::optional<QString> sampler; // with its schedule type when the text names one
    std::optional<float> cfgScale;
    std::optional<int> seed;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<QString> model;

    // When the text holds every marker of the older fixed form in order
    // (Negative prompt, Steps, Sampler, CFG scale, Seed, Face restoration,
    // Model, Seed resize from), each field is the piece between its marker
    // and the next; otherwise the entry line is read as the list it is.
    static GenerationInfotext read(const QString& text);
};

// The piece of `input` after the first `leftKey` and before the first
// `rightKey` (each searched from the start), or from the start / to the end
// where a key is none; trimmed, and without one trailing comma.
QString getBetween(const QString& input, const std::optional<QString>& leftKey,
                   const std::optional<QString>& rightKey);

} // namespace Tavelo
