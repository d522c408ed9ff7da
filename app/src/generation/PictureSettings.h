#pragma once

#include "generation/GenerationInfotext.h"
#include "generation/PromptConfig.h"

#include <QStringList>

namespace Tavelo {

// A picture's settings text turned into prompt configurations, one way for
// each use. Both read the text with GenerationInfotext.
namespace PictureSettings {

// What an imported picture is recorded with when its text lacks a field or
// holds a number that does not read.
inline constexpr int FALLBACK_STEPS = 26;
inline constexpr float FALLBACK_CFG = 0.7f;
inline constexpr int FALLBACK_SEED = 0;
inline constexpr int FALLBACK_BASE_MODEL_ID = 6424;

// An imported picture's text-to-image configuration: prompt, negative
// prompt, steps, sampler, CFG, seed and the base model by name, every other
// field at the type's defaults.
PromptConfig importedConfig(const GenerationInfotext& info, const AiData& catalog);

// Fills `config` with what the text holds and the app can use, leaving the
// rest as it is: prompt and negative prompt (the app's own additions to a
// job's prompts taken out again), steps, a sampler the app offers, CFG,
// seed, size, the base model by name and the networks the prompt names
// that the catalog has. Returns the names of what was set, for telling the
// user.
QStringList applyTo(PromptConfig& config, const GenerationInfotext& info, const AiData& catalog);

} // namespace PictureSettings
} // namespace Tavelo
