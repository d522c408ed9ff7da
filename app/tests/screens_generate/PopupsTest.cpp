/*
 * Tests the popups of the generate screen: the tag picker, the prompt history and the settings.
 * Each fixture opens the screen as a member, so it is up before the test body runs, and a helper
 * opens the popup and returns its controller. The popups share their state with the screen through
 * AppManager, which keeps filter, sort and history, and through txt2img(), which keeps the
 * selected tags. A test that sets such a value does so before opening the popup, because the popup
 * lays itself out from it.
 */
#include "generation/PromptHistory.h"
#include "screens/generate/form/PopupSettings.h"
#include "screens/generate/pickers/PopupPromptHistory.h"
#include "screens/generate/pickers/PopupTags.h"
#include "support/GenerateFixture.h"

namespace Tavelo::Testing {
namespace {

class PopupTagsTest : public GenerateFixture {
protected:
    // The filter has to be stored before the popup opens, since it decides which tab is
    // highlighted and which chips are listed. The result is null when no picker came up.
    PopupTags* openPicker(const QString& filterBy) {
        AppManager::instance()->setTagFilterBy(filterBy);
        screen->OnPopupTags();
        return openedDialog<PopupTags>(screen);
    }
    // Takes a pointer to a view member of the tab, so that one helper serves both questions: which
    // tabs are highlighted and which carry the mark for selected tags. It returns the types of
    // those tabs whose view is active.
    static QStringList tabTexts(const PopupTags& popup, UIView*(PopupTagsContentTypeTab::*view)) {
        QStringList shown;
        for (const PopupTagsContentTypeTab* tab : popup.tabs())
            if ((tab->*view)->active())
                shown.append(tab->tagType);
        return shown;
    }

    UIGenerateScreen* screen = openTxt2img();
};

TEST_F(PopupTagsTest, TabsComeInCatalogOrderAndTheStoredFilterIsHighlighted) {
    PopupTags* popup = openPicker(QStringLiteral("Light"));
    ASSERT_NE(popup, nullptr);
    QStringList names;
    QList<int> ids;
    for (const PopupTagsContentTypeTab* tab : popup->tabs()) {
        names.append(tab->tabname->text());
        ids.append(tab->tag_type_id);
    }
    // "All" and "Selected" are not catalog types. They carry the smallest int as their id, which
    // keeps them apart from the real ids 20, 5 and 9.
    const int none = std::numeric_limits<int>::min();
    EXPECT_EQ(names, (QStringList{"All", "Selected", "Style", "Light", "Mood"}));
    // 20, 5, 9 is not sorted: the tabs keep the order of the catalog, not that of their ids.
    EXPECT_EQ(ids, (QList<int>{none, none, 20, 5, 9}));
    EXPECT_EQ(tabTexts(*popup, &PopupTagsContentTypeTab::backgrounSelected), QStringList{"Light"});
    EXPECT_EQ(popup->textTitle->text(), QStringLiteral("Tags"));
    EXPECT_EQ(chipTexts(popup->chips()),
              (QStringList{"Tag 2", "Tag 5", "Tag 8", "Tag 11", "Tag 14"}));
    EXPECT_EQ(popup->dropdownSortBy->options(),
              (QStringList{"Selected first", "Content Type", "Name"}));
}

TEST_F(PopupTagsTest, BeforeAnyTabWasChosenNothingIsListed) {
    // An empty filter matches no tab, not even "All", so there is neither a highlight nor a list
    // until the user picks a tab.
    PopupTags* popup = openPicker(QString());
    EXPECT_TRUE(popup->chips().isEmpty());
    EXPECT_EQ(tabTexts(*popup, &PopupTagsContentTypeTab::backgrounSelected), QStringList{});
}

TEST_F(PopupTagsTest, ChipsMarkTheirTabAndTheListStaysUntilARebuild) {
    PopupTags* popup = openPicker(QStringLiteral("Selected"));
    EXPECT_TRUE(popup->chips().isEmpty());
    EXPECT_EQ(tabTexts(*popup, &PopupTagsContentTypeTab::iconHaveSelected), QStringList{});

    popup->tabs()[4]->OnClick(); // Mood: 3, 6, 9, 12
    EXPECT_EQ(AppManager::instance()->tagFilterBy(), QStringLiteral("Mood"));
    EXPECT_EQ(tabTexts(*popup, &PopupTagsContentTypeTab::backgrounSelected), QStringList{"Mood"});
    // The second Mood chip is Tag 6. Selecting it marks the Mood tab at once, without rebuilding
    // the tabs.
    popup->chips()[1]->OnClick();
    EXPECT_EQ(txt2img().selectedTags, std::vector<int>{6});
    EXPECT_EQ(tabTexts(*popup, &PopupTagsContentTypeTab::iconHaveSelected), QStringList{"Mood"});

    popup->tabs()[1]->OnClick(); // Selected
    ASSERT_EQ(chipTexts(popup->chips()), QStringList{"Tag 6"});
    popup->chips()[0]->OnClick(); // deselected, still listed
    EXPECT_EQ(chipTexts(popup->chips()), QStringList{"Tag 6"});
    // The mark follows the selection straight away, although the list still holds the chip. The
    // chip goes when the list is next laid out.
    EXPECT_EQ(tabTexts(*popup, &PopupTagsContentTypeTab::iconHaveSelected), QStringList{});
}

TEST_F(PopupTagsTest, SortSearchAndClearLayTheChipsOutAgain) {
    txt2img().selectedTags = {13, 4};
    PopupTags* popup = openPicker(QStringLiteral("All"));
    // The default sort puts selected tags first. Within that group the catalog order holds, so ids
    // 13 and 4 give Tag 4, Tag 13, and then the unselected tags from Tag 1 on.
    EXPECT_EQ(chipTexts(popup->chips()).mid(0, 3), (QStringList{"Tag 4", "Tag 13", "Tag 1"}));

    // Index 2 is "Name". Names are compared as text, so "Tag 10" and "Tag 11" come right after
    // "Tag 1" and before "Tag 2".
    popup->OnSortByChanged(2);
    EXPECT_EQ(AppManager::instance()->tagSortBy(), 2);
    EXPECT_EQ(chipTexts(popup->chips()).mid(0, 3), (QStringList{"Tag 1", "Tag 10", "Tag 11"}));
    // Upper case still finds the tags, so the search ignores case. It narrows the list of the
    // current tab and keeps the sort.
    popup->OnSerachTextChanged(QStringLiteral("TAG 1"));
    EXPECT_EQ(popup->chips().size(), 6); // 1, 10..14
    // Clearing is saved at once, without waiting for the popup to close.
    popup->OnClearTags();
    EXPECT_TRUE(txt2img().selectedTags.empty());
    EXPECT_TRUE(prefs->getString(PromptConfig::storageKey(RequestType::TXT2IMG))
                    .contains(QStringLiteral("\"selectedTags\":[]")));

    // The chips wrap inside the content width; the next popup keeps the sort.
    for (const UITag* chip : popup->chips())
        EXPECT_LE(chip->position().x() + chip->width(), popup->contentWidth());
    // Chips are laid out row by row, so the last one reaches lowest. Its lower edge, -y + height,
    // has to lie within the content height or it could not be scrolled into view.
    EXPECT_LE(-popup->chips().last()->position().y() + popup->chips().last()->height(),
              popup->contentHeight());
    popup->OnClose();
    // The sort is kept in AppManager and not in the popup, so a newly opened picker starts with
    // it.
    EXPECT_EQ(openPicker(QStringLiteral("All"))->dropdownSortBy->value(), 2);
}

class PopupPromptHistoryTest : public GenerateFixture {
protected:
    // Goes through the screen's own button, so the click handler is tested along with the popup.
    PopupPromptHistory* openHistory() {
        screen->buttonPromptHistory->click();
        return openedDialog<PopupPromptHistory>(screen);
    }
    static QStringList entryTexts(const PopupPromptHistory& popup) {
        QStringList texts;
        for (const PromptHistoryList* entry : popup.entries())
            texts.append(entry->textLabel->text());
        return texts;
    }

    UIGenerateScreen* screen = openTxt2img();
};

TEST_F(PopupPromptHistoryTest, ListsNewestFirstAndChoosingOneFillsThePromptAndCloses) {
    // The history is stored oldest first, and the popup turns it round. Entry 1 is "middle" in
    // either direction.
    AppManager::instance()->promptHistory = {"oldest", "middle", "newest"};
    PopupPromptHistory* popup = openHistory();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(entryTexts(*popup), (QStringList{"newest", "middle", "oldest"}));
    EXPECT_GE(popup->entries()[0]->height(), 50 + 14);

    popup->entries()[1]->OnClick();
    EXPECT_EQ(screen->inputFieldPrompt->text(), QStringLiteral("middle"));
    EXPECT_EQ(screen->textWordCount->text(), QStringLiteral("6/400"));
    // Choosing an entry works like SetPromptText(): field, counter and configuration change
    // together, without an endEdit().
    EXPECT_EQ(txt2img().positive_prompt, QStringLiteral("middle"));
    EXPECT_TRUE(popup->popup()->closing());
    // The popup is about to be deleted, so the raw pointer must not be used any more. A QPointer
    // turns null when its object goes.
    QPointer<PopupPromptHistory> gone(popup);
    engine->advance(UIPopup::DESTROY_SECONDS + 0.1);
    // Moving the clock past the closing time only schedules the deletion. The object goes when the
    // deferred deletes are run.
    runDeferredDeletes();
    EXPECT_TRUE(gone.isNull());
}

TEST_F(PopupPromptHistoryTest, ClearingEmptiesTheListAtOnceAndStoresAnEmptyList) {
    // A reference, not a copy: the popup reads this same list when it opens.
    QStringList& history = AppManager::instance()->promptHistory;
    PromptHistory::AddPromptHistory(history, 20, QStringLiteral("a"));
    PopupPromptHistory* popup = openHistory();
    EXPECT_EQ(entryTexts(*popup), QStringList{"a"});
    popup->buttonClearHistory->click();
    EXPECT_TRUE(popup->entries().isEmpty());
    // With nothing left to clear, the button is switched off.
    EXPECT_FALSE(popup->buttonClearHistory->interactable());
    // The key is kept with an empty list and not removed.
    EXPECT_EQ(prefs->getString(PromptHistory::STORAGE_KEY), QStringLiteral(R"({"stringList":[]})"));
}

TEST_F(PopupPromptHistoryTest, TheSettingsPopupListsTheSamplersAndChangesNothing) {
    // The whole configuration is compared as text, so a change to any serialised field would show.
    const QString before = txt2img().Serialize();
    auto* settings = OpenDialog<PopupSettings>(screen, QStringLiteral("PopupSettings.qml"),
                                               [](PopupSettings&) {});
    engine->runFrames(1);
    EXPECT_EQ(settings->dropdownSampler->options(), AiData::SAMPLERS);
    // Flips a control on purpose: closing this popup must not copy it into the configuration,
    // unlike the same toggle on the screen, which generate does copy.
    settings->toggleBatchSize4->setIsOn(true);
    settings->OnClose();
    EXPECT_EQ(txt2img().Serialize(), before);
}

} // namespace
} // namespace Tavelo::Testing
