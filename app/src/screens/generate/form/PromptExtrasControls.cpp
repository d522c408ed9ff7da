#include "screens/generate/form/PromptExtrasControls.h"

#include "generation/AiData.h"
#include "generation/PromptConfig.h"
#include "screens/generate/form/AdvancedSettingControls.h"

#include <QRandomGenerator>
#include <limits>

namespace Tavelo {

namespace {

// As long as the prompt may be.
constexpr int NEGATIVE_PROMPT_LIMIT = 400;
// The digits of the largest seed the servers take (a signed 32-bit number).
constexpr int SEED_DIGITS = 10;
// The negative prompt is joined to the model's and the general one as it is
// stored, so the user's part carries the separator the catalog's parts do.
const QString SEPARATOR = QStringLiteral(", ");

} // namespace

PromptExtrasControls::PromptExtrasControls(QObject* parent)
    : QObject(parent)
    , inputNegativePrompt(new UITextInput(this))
    , toggleSeedRandom(new UIToggle(this))
    , toggleSeedFixed(new UIToggle(this))
    , inputSeed(new UITextInput(this)) {
    inputNegativePrompt->setCharacterLimit(NEGATIVE_PROMPT_LIMIT);
    inputSeed->setCharacterLimit(SEED_DIGITS);
    toggleSeedRandom->setIsOn(true);
    AdvancedSettingControls::pair(toggleSeedRandom, toggleSeedFixed);
    // Fixing the seed with an empty field fixes a concrete number the user
    // can read, note and change.
    connect(toggleSeedFixed, &UIToggle::isOnChanged, this, [this](bool fixed) {
        if (fixed && inputSeed->text().isEmpty())
            inputSeed->setText(QString::number(
                QRandomGenerator::global()->bounded(std::numeric_limits<int>::max())));
    });
}

void PromptExtrasControls::showConfig(const PromptConfig& config) {
    QString negative = config.negative_prompt.trimmed();
    if (negative.endsWith(u','))
        negative.chop(1);
    inputNegativePrompt->setText(negative);
    const bool fixed = config.seed >= 0;
    inputSeed->setText(fixed ? QString::number(config.seed) : QString());
    toggleSeedFixed->setIsOn(fixed);
    toggleSeedRandom->setIsOn(!fixed);
}

void PromptExtrasControls::copyInto(PromptConfig& config) const {
    const QString negative = inputNegativePrompt->text().trimmed();
    config.negative_prompt =
        negative.isEmpty() || negative.endsWith(u',') ? negative : negative + SEPARATOR;
    bool isNumber = false;
    const int seed = inputSeed->text().trimmed().toInt(&isNumber);
    config.seed = toggleSeedFixed->isOn() && isNumber && seed >= 0 ? seed : AiData::SEED_RANDOM;
}

} // namespace Tavelo
