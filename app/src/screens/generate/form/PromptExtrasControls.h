#pragma once

#include "ui/UITextInput.h"
#include "ui/UIToggle.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

class PromptConfig;

// What the user keeps out of the picture and which seed it starts from: a
// negative prompt and a seed that is either drawn anew for every job or fixed
// to a number, so that a picture can be made again with one change.
class PromptExtrasControls : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the advanced settings")
    Q_PROPERTY(Tavelo::UITextInput* inputNegativePrompt MEMBER inputNegativePrompt CONSTANT)
    Q_PROPERTY(Tavelo::UIToggle* toggleSeedRandom MEMBER toggleSeedRandom CONSTANT)
    Q_PROPERTY(Tavelo::UIToggle* toggleSeedFixed MEMBER toggleSeedFixed CONSTANT)
    Q_PROPERTY(Tavelo::UITextInput* inputSeed MEMBER inputSeed CONSTANT)
public:
    explicit PromptExtrasControls(QObject* parent);

    void showConfig(const PromptConfig& config);
    // A fixed seed whose field holds no usable number counts as random.
    void copyInto(PromptConfig& config) const;

    UITextInput* inputNegativePrompt;
    UIToggle* toggleSeedRandom;
    UIToggle* toggleSeedFixed;
    UITextInput* inputSeed;
};

} // namespace Tavelo
