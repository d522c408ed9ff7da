/*
 * Builds one panel of a guided theme, passes its button clicks to replaceable handlers and blocks
 * Next while a needed picture is absent.
 */
#include "screens/generate/guided/GuidedModeStep.h"

namespace Tavelo {

GuidedModeStep::GuidedModeStep(const QString& title, const QString& hint, QStringList sections_,
                               QObject* parent)
    : UIView(parent)
    , textStep(new UILabel(this))
    , textTitle(new UILabel(this))
    , textHint(new UILabel(this))
    , buttonNext(new UIButton(this))
    , buttonBack(new UIButton(this))
    , textButtonNextText(new UILabel(this))
    , textNextBlocked(new UILabel(this))
    , sections(std::move(sections_)) {
    textTitle->setText(title);
    textHint->setText(hint);
    buttonBack->setText(QStringLiteral("Back"));
    textNextBlocked->setText(QStringLiteral("Add a photo to go on: this theme works from it."));
    textNextBlocked->setVisible(false);
    setActive(false);
    // Connected once, the click looks up the handler when it fires. Assigning a new handler
    // therefore adds no second connection, and an empty one is skipped.
    connect(buttonNext, &UIButton::clicked, this, [this] {
        if (onButtonNext)
            onButtonNext();
    });
    connect(buttonBack, &UIButton::clicked, this, [this] {
        if (onButtonBack)
            onButtonBack();
    });
}

bool GuidedModeStep::showsPicture() const {
    return sections.contains(PICTURE) || sections.contains(INPAINT_PICTURE);
}

void GuidedModeStep::requirePicture(bool present) {
    // A panel without a picture section is not blocked, so the screen can call this on every panel
    // of a theme without checking first.
    const bool blocked = showsPicture() && !present;
    buttonNext->setInteractable(!blocked);
    textNextBlocked->setVisible(blocked);
}

} // namespace Tavelo
