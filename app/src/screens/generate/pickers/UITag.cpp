/*
 * Turns a chip's type and tag into text, width and colour, and routes its click. A tag chip
 * toggles its tag in the PromptConfig of its request type, while the two command chips store a tag
 * filter and open the picker. Selection is not cached here: Init and each tag click ask the config
 * again.
 */
#include "screens/generate/pickers/UITag.h"

#include "core/AppManager.h"
#include "screens/generate/form/UIGenerateScreen.h"
#include "screens/generate/pickers/ChipMetrics.h"

namespace Tavelo {

namespace {

// Null without an AppManager; isSelected then answers false and OnClickTag does nothing.
PromptConfig* configOf(RequestType requestType) {
    AppManager* manager = AppManager::instance();
    return manager ? manager->getPromptConfig(requestType) : nullptr;
}

} // namespace

UITag::UITag(QObject* parent)
    : QObject(parent) {}

void UITag::Init(RequestType requestType_, Type type_, std::optional<AiData::Tag> tag_) {
    requestType = requestType_;
    type = type_;
    tag = std::move(tag_);
    switch (type) {
    case Type::TAG:
        m_text = tag ? tag->name : QString();
        colourBackground(isSelected());
        break;
    case Type::MORE:
        m_text = MORE_TEXT;
        colourBackground(true);
        break;
    case Type::ADD:
        m_text = ADD_TEXT;
        colourBackground(true);
        break;
    }
    // Measured after the switch, because the width depends on the text chosen there.
    m_width = ChipMetrics::preferredTextWidth(m_text) + padding;
    emit changed();
}

double UITag::height() const {
    return ChipMetrics::CHIP_HEIGHT;
}

void UITag::setPosition(QPointF position) {
    m_position = position;
    emit changed();
}

void UITag::OnClick() {
    if (type == Type::TAG) {
        OnClickTag();
        // Raised after the toggle, so subscribers find the new selection in the config.
        if (tag)
            onClick.raise(*tag);
        return;
    }
    // The filter is stored before OnPopupTags runs, so the picker can start from it.
    if (AppManager* manager = AppManager::instance())
        manager->setTagFilterBy(type == Type::MORE ? QStringLiteral("Selected")
                                                   : QStringLiteral("All"));
    if (UIGenerateScreen* screen = UIGenerateScreen::instance())
        screen->OnPopupTags();
}

void UITag::OnClickTag() {
    PromptConfig* config = configOf(requestType);
    if (!config || !tag)
        return;
    if (config->isSelectedTag(tag->tag_id))
        config->RemoveSelectedTag(tag->tag_id);
    else
        config->AddSelectedTag(tag->tag_id);
    // Read back from the config instead of assumed, so the colour shows what it really holds.
    colourBackground(isSelected());
}

bool UITag::isSelected() const {
    const PromptConfig* config = configOf(requestType);
    return config && tag && config->isSelectedTag(tag->tag_id);
}

void UITag::colourBackground(bool purple) {
    m_color = QColor::fromString(purple ? purpleHtml : greyHtml);
    emit changed();
}

} // namespace Tavelo
