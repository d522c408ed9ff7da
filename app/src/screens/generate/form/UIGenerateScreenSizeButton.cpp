/*
 * Shows one picture size as a button and keeps its selected state in step with the configuration.
 * Init marks the button that matches the current size, and a click clears its siblings, selects
 * itself and writes its width and height into the configuration of the request type that Init
 * stored.
 */
#include "screens/generate/form/UIGenerateScreenSizeButton.h"

namespace Tavelo {

UIGenerateScreenSizeButton::UIGenerateScreenSizeButton(AppManager::ImageSize size, QObject* parent)
    : QObject(parent)
    , ImageSize(size)
    , button(new UIButton(this))
    , SelectedIcon(new UIView(this)) {
    SelectedIcon->setActive(false);
    connect(button, &UIButton::clicked, this, &UIGenerateScreenSizeButton::OnClick);
}

int UIGenerateScreenSizeButton::width() const {
    return int(AppManager::getImageSize(ImageSize).width());
}

int UIGenerateScreenSizeButton::height() const {
    return int(AppManager::getImageSize(ImageSize).height());
}

QString UIGenerateScreenSizeButton::label() const {
    return QStringLiteral("%1 × %2").arg(width()).arg(height());
}

void UIGenerateScreenSizeButton::Init(AppManager::RequestType requestType_, int width_,
                                      int height_) {
    requestType = requestType_;
    setSelected(width_ == width() && height_ == height());
}

void UIGenerateScreenSizeButton::setSelected(bool selected) {
    SelectedIcon->setActive(selected);
    // The signal goes out only on a real change, while the icon is set either way.
    if (std::exchange(isSelected, selected) != selected)
        emit isSelectedChanged();
}

void UIGenerateScreenSizeButton::OnClick() {
    // The siblings found under the parent include this button, so it is cleared here too and must
    // be selected after the loop, not before.
    if (parent())
        for (auto* sibling :
             parent()->findChildren<UIGenerateScreenSizeButton*>(Qt::FindDirectChildrenOnly))
            sibling->setSelected(false);
    setSelected(true);
    AppManager* manager = AppManager::instance();
    if (PromptConfig* config = manager ? manager->getPromptConfig(requestType) : nullptr) {
        config->width = width();
        config->height = height();
    }
}

} // namespace Tavelo
