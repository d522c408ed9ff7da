/*
 * Lists the catalog's tags as chips under a row of filter tabs. Init builds the tabs, and
 * PopulateTags is where chips are made and placed: a tab click, the search, the sort order,
 * clearing and a new width all lead there. What it shows depends on state kept in several places:
 * the tab filter in the AppManager, the sort order in the dropdown, the search text in the popup
 * and the selected tags in the PromptConfig. OnClose saves that configuration.
 */
#include "screens/generate/pickers/PopupTags.h"

#include "core/AppManager.h"
#include "platform/Log.h"
#include "screens/generate/pickers/TagPickerList.h"
#include "screens/generate/pickers/TagRowLayout.h"

namespace Tavelo {

PopupTags::PopupTags(QObject* parent)
    : UIDialog(parent)
    , textTitle(new UILabel(this))
    , dropdownSortBy(new UIDropdown(this)) {}

PromptConfig* PopupTags::config() const {
    AppManager* manager = AppManager::instance();
    return manager ? manager->getPromptConfig(requestType) : nullptr;
}

void PopupTags::Init(RequestType requestType_) {
    requestType = requestType_;
    dropdownSortBy->setOptions(TagPickerList::sortEntries());
    PopulateTabs();
    // The stored order must reach the dropdown before PopulateTags, which takes the sort order
    // from there.
    if (const AppManager* manager = AppManager::instance())
        dropdownSortBy->setValue(manager->tagSortBy());
    PopulateTags();
}

// The tabs are children of the popup alone, so that a tab's click reaches
// exactly its siblings.
void PopupTags::PopulateTabs() {
    const QList<PopupTagsContentTypeTab*> previous = std::exchange(m_tabs, {});
    auto addTab = [this](int typeId, const QString& name) {
        auto* tab = new PopupTagsContentTypeTab(this);
        tab->Init(requestType, typeId, name, this);
        m_tabs.append(tab);
    };
    // These two tabs share NO_TYPE_ID and are told apart by their names, which are also what a
    // click stores as the filter.
    addTab(PopupTagsContentTypeTab::NO_TYPE_ID, TagPickerList::FILTER_ALL);
    addTab(PopupTagsContentTypeTab::NO_TYPE_ID, TagPickerList::FILTER_SELECTED);
    const AiData& catalog = AiData::Instance();
    for (int typeId : catalog.getTagTypeIds())
        addTab(typeId, catalog.getTagTypeByTypeId(typeId));
    emit tabsChanged();
    for (PopupTagsContentTypeTab* tab : previous)
        tab->deleteLater();
}

void PopupTags::PopulateTags() {
    // The old chips are kept until chipsChanged has been emitted, so the view can drop them before
    // they are deleted.
    const QList<UITag*> previous = std::exchange(m_chips, {});
    textTitle->setText(QStringLiteral("Tags"));
    const AppManager* manager = AppManager::instance();
    const PromptConfig* promptConfig = config();
    std::vector<AiData::Tag> tags;
    // Without a manager or a configuration the tag list stays empty and no chips are made.
    if (manager && promptConfig)
        tags = TagPickerList::listTags(AiData::Instance().tags, *promptConfig,
                                       manager->tagFilterBy(), searchText, dropdownSortBy->value());

    Log::info(
        QStringLiteral("Content rect size: (%1, %2)").arg(m_contentWidth).arg(m_contentHeight),
        Log::ui());
    const TagRowLayout layout{padding, spacing};
    // The cursor's y starts at minus the top padding and counts downwards as a negative number,
    // hence the abs in the height below.
    QPointF cursor(padding.x(), -padding.y());
    double rowStep = 0;
    for (const AiData::Tag& tag : tags) {
        auto* chip = new UITag(this);
        chip->Init(requestType, UITag::Type::TAG, tag);
        chip->onClick.subscribe(
            [this](const AiData::Tag& clicked) { OnTagClickedCallback(clicked); });
        Log::info(QStringLiteral("nextX: %1, nextY: %2").arg(cursor.x()).arg(cursor.y()),
                  Log::ui());
        chip->setPosition(
            layout.place(cursor, rowStep, m_contentWidth, QSizeF(chip->width(), chip->height())));
        m_chips.append(chip);
    }
    // The cursor's y already includes the top padding, so the last row's step and the bottom
    // padding are added. With no padding, a step of 44 and the cursor at -88, the height is 0 + 44
    // + 88 = 132.
    m_contentHeight = padding.y() + rowStep + std::abs(cursor.y());
    emit chipsChanged();
    emit contentSizeChanged();
    for (UITag* chip : previous)
        chip->deleteLater();
}

void PopupTags::setContentWidth(double width) {
    // PopulateTags emits contentSizeChanged, which is also the width's own signal, so a view that
    // answers with the same width must not start another rebuild.
    if (width <= 0 || qFuzzyCompare(width, m_contentWidth))
        return;
    m_contentWidth = width;
    PopulateTags();
}

void PopupTags::OnSortByChanged(int value) {
    // Set before PopulateTags, which sorts by the dropdown. The AppManager's copy is what the next
    // Init reads.
    dropdownSortBy->setValue(value);
    if (AppManager* manager = AppManager::instance())
        manager->setTagSortBy(value);
    PopulateTags();
}

void PopupTags::OnSerachTextChanged(const QString& text) {
    // The optional is unset only until the first edit; emptying the field later leaves an empty
    // string in it.
    searchText = text;
    PopulateTags();
}

void PopupTags::OnClearTags() {
    if (PromptConfig* promptConfig = config())
        promptConfig->ClearSelectedTags();
    PopulateTags();
}

void PopupTags::OnTagClickedCallback(const AiData::Tag&) {
    // Every tab checks its own mark again, whatever the tag's type. The chips are not listed anew,
    // so a tag deselected under the Selected tab keeps its place until the next rebuild.
    for (PopupTagsContentTypeTab* tab : m_tabs)
        tab->UpdateHasSelectedTagIcon();
}

void PopupTags::OnClose() {
    // Selected tags are saved here, ahead of onClose, so its listeners run after the save.
    if (const PromptConfig* promptConfig = config())
        promptConfig->save();
    onClose.raise();
    popup()->Close();
}

} // namespace Tavelo
