/*
 * Drives one tab of the tag picker: a click stores the tab's name as the filter, has the popup
 * list its tags again and refreshes the tabs, whose highlight comes from comparing their names
 * with that filter.
 */
#include "screens/generate/pickers/PopupTagsContentTypeTab.h"

#include "core/AppManager.h"
#include "screens/generate/pickers/PopupTags.h"

namespace Tavelo {

PopupTagsContentTypeTab::PopupTagsContentTypeTab(QObject* parent)
    : QObject(parent)
    , tabname(new UILabel(this))
    , backgrounSelected(new UIView(this))
    , iconHaveSelected(new UIView(this)) {}

void PopupTagsContentTypeTab::Init(RequestType requestType_, int tag_type_id_,
                                   const QString& tagType_, PopupTags* popupTags_) {
    requestType = requestType_;
    tag_type_id = tag_type_id_;
    tagType = tagType_;
    popupTags = popupTags_;
    tabname->setText(tagType);
    iconHaveSelected->setActive(false);
    UpdateUI();
}

void PopupTagsContentTypeTab::UpdateUI() {
    const AppManager* manager = AppManager::instance();
    backgrounSelected->setActive(manager && tagType == manager->tagFilterBy());
    UpdateHasSelectedTagIcon();
}

void PopupTagsContentTypeTab::UpdateHasSelectedTagIcon() {
    AppManager* manager = AppManager::instance();
    const PromptConfig* config = manager ? manager->getPromptConfig(requestType) : nullptr;
    // Tabs without a tag type do not show the mark, even when tags are selected.
    iconHaveSelected->setActive(tag_type_id != NO_TYPE_ID && config &&
                                config->hasSelectedTags(tag_type_id));
}

void PopupTagsContentTypeTab::OnClick() {
    // Stored first, because both PopulateTags and UpdateUI read the filter back from the
    // AppManager.
    if (AppManager* manager = AppManager::instance())
        manager->setTagFilterBy(tagType);
    if (popupTags)
        popupTags->PopulateTags();
    // The search covers the parent's direct children, this tab included, so the tab just left
    // loses its highlight as this one gains it.
    if (parent())
        for (auto* tab :
             parent()->findChildren<PopupTagsContentTypeTab*>(Qt::FindDirectChildrenOnly))
            tab->UpdateUI();
}

} // namespace Tavelo
