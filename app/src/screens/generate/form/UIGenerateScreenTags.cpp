/*
 * Builds the row of tag chips on the generation form and lays it out again when the width changes
 * or the tag popup closes. The chips follow the selection held in the configuration, and a closing
 * chip offers to add or to see more. The layout supplies the holder's width, while the height is
 * worked out here from the rows that were placed.
 */
#include "platform/Log.h"
#include "screens/generate/form/UIGenerateScreen.h"
#include "screens/generate/pickers/PopupTags.h"
#include "screens/generate/pickers/TagRowLayout.h"

namespace Tavelo {

namespace {

QString sizeText(QSizeF size) {
    return QStringLiteral("(%1, %2)").arg(size.width()).arg(size.height());
}

} // namespace

UITag* UIGenerateScreen::addChip(UITag::Type type, std::optional<AiData::Tag> tag) {
    auto* chip = new UITag(this);
    chip->Init(requestType, type, std::move(tag));
    m_tagChips.append(chip);
    return chip;
}

// Up to ten selected tags in catalog order, then "...more" when the row is
// full or "...add" otherwise.
void UIGenerateScreen::PopulateTags() {
    // The old chips are set aside and deleted after the signals below, so the view has been told
    // of the new list before the old objects go.
    const QList<UITag*> previous = std::exchange(m_tagChips, {});
    const double width = m_tagHolderWidth;
    Log::info(QStringLiteral("Content rect size: ") + sizeText({width, m_tagHolderHeight}),
              Log::ui());

    // The row starts on the screen's margin like every other section; 5 px
    // between the chips and the rows.
    const TagRowLayout layout{{0, 5}, {5, 5}};
    // The cursor's y counts downwards as negative numbers, so the first row starts at -5.
    QPointF cursor(layout.padding.x(), -layout.padding.y());
    double rowStep = 0;
    int shown = 0;
    if (const PromptConfig* promptConfig = config()) {
        for (const AiData::Tag& tag : AiData::Instance().tags) {
            // The loop stops at the limit, so the last chip is then MORE even if no further tag is
            // selected.
            if (shown == MAX_TAGS_IN_ROW)
                break;
            if (!promptConfig->isSelectedTag(tag.tag_id))
                continue;
            UITag* chip = addChip(UITag::Type::TAG, tag);
            chip->setPosition(
                layout.place(cursor, rowStep, width, QSizeF(chip->width(), chip->height())));
            ++shown;
        }
    }
    Log::info(QStringLiteral("nextX: %1, nextY: %2").arg(cursor.x()).arg(cursor.y()), Log::ui());
    UITag* last = addChip(shown == MAX_TAGS_IN_ROW ? UITag::Type::MORE : UITag::Type::ADD, {});
    last->setPosition(layout.place(cursor, rowStep, width, QSizeF(last->width(), last->height())));

    // Adds the padding, the last row's step and the distance already moved down: a cursor at -5
    // with a row step of 30 gives 5 + 30 + 5 = 40.
    m_tagHolderHeight = layout.padding.y() + rowStep + std::abs(cursor.y());
    emit tagChipsChanged();
    emit tagHolderSizeChanged();
    for (UITag* chip : previous)
        chip->deleteLater();
}

void UIGenerateScreen::setTagHolderWidth(double width) {
    // Ignoring an unchanged width ends the exchange when the layout answers the size signal with
    // the same width again.
    if (width <= 0 || qFuzzyCompare(width, m_tagHolderWidth))
        return;
    m_tagHolderWidth = width;
    emit tagHolderSizeChanged();
    // Before the first filling the width is just kept, for PopulateTags to use later.
    if (m_populated)
        PopulateTags();
}

void UIGenerateScreen::OnPopupTags() {
    Log::info(QStringLiteral("OnPopupTags"), Log::ui());
    PopupTags* popup =
        OpenDialog<PopupTags>(this, popupTags, [this](PopupTags& tags) { tags.Init(requestType); });
    // The popup may have changed the selection, so the row is rebuilt once it closes.
    popup->onClose.subscribe([this] { PopulateTags(); });
}

} // namespace Tavelo
