/*
 * Drives the text-to-image screen through its own controls and checks what reaches the
 * configuration, the stored preferences, the log and the active scene. A test that needs certain
 * settings fills txt2img() before openTxt2img(), because the screen takes its first state from the
 * configuration as it opens. Pressing generate ends in the screen's startJob; under the fixture
 * that call notes the request type, the prompt history and the stored configuration of that
 * moment, so the tests can check that saving comes before starting. Work put off to a later frame,
 * such as the logout, needs engine->runFrames() before its result can be seen.
 */
#include "accounts/PopupUserProfile.h"
#include "core/UserData.h"
#include "generation/GenerationPipeline.h"
#include "screens/generate/form/GenerateImageCall.h"
#include "screens/generate/pickers/PopupTags.h"
#include "support/GenerateFixture.h"
#include "ui/UINotificationLauncher.h"

namespace Tavelo::Testing {
namespace {

class GenerateScreenTest : public GenerateFixture {};

// Passes false to the fixture and begins start-up itself, so that the test body decides when
// finishStartUp() runs and can look at the app in between.
class GenerateStartUpTest : public GenerateFixture {
protected:
    GenerateStartUpTest()
        : GenerateFixture(false) {
        beginStartUp();
    }
};

TEST_F(GenerateStartUpTest, ShowsNothingUntilTheAppIsInitialisedThenTheConfiguration) {
    // Made before start-up ended, as the self-test or a fast tap does.
    scenes->loadScene(AppManager::GENERATE_SCREEN_TXT2IMG);
    // The controller is there even though start-up is still running, so what is tested next is an
    // existing screen that has not been filled, not a missing one.
    auto* early =
        qobject_cast<UIGenerateScreen*>(scenes->controller(AppManager::GENERATE_SCREEN_TXT2IMG));
    ASSERT_NE(early, nullptr);
    // Ten frames pass to show that waiting alone does not fill the screen: there is still no chip,
    // not even "...add", and no size button is selected.
    engine->runFrames(10);
    EXPECT_TRUE(early->tagChips().isEmpty());
    EXPECT_FALSE(early->sizeButtonList[0]->isSelected);
    // Has to be written before finishStartUp(), because the stored history is expected in
    // promptHistory as soon as that call returns.
    prefs->setString(QStringLiteral("promptHistory"), QStringLiteral(R"({"stringList":["kept"]})"));
    finishStartUp(); // which loads the login screen in its place
    EXPECT_EQ(AppManager::instance()->promptHistory, QStringList{"kept"});

    // The early screen has been replaced by the login screen, so these values are for the new one
    // that openTxt2img() brings up.
    txt2img().positive_prompt = QStringLiteral("a red fox");
    txt2img().width = 512;
    txt2img().height = 828;
    UIGenerateScreen* screen = openTxt2img();
    EXPECT_EQ(UIGenerateScreen::instance(), screen);
    EXPECT_EQ(screen->requestType, RequestType::TXT2IMG);
    EXPECT_EQ(screen->inputFieldPrompt->text(), QStringLiteral("a red fox"));
    // "a red fox" has nine characters, spaces included.
    EXPECT_EQ(screen->textWordCount->text(), QStringLiteral("9/400"));
    QList<bool> selected;
    for (auto* button : screen->sizeButtonList)
        selected.append(button->isSelected);
    // The size 512 x 828 belongs to the second button. The first stands for 512 x 512 and the
    // third for 828 x 512, as the size test further down shows.
    EXPECT_EQ(selected, (QList<bool>{false, true, false}));
    EXPECT_FALSE(screen->advancedSettingView()->active());
    EXPECT_TRUE(screen->buttonAdvancedSettingOpen->visible());
    EXPECT_FALSE(screen->buttonAdvancedSettingClose->visible());
}

// Guided mode has no request type of its own and runs as text-to-image. The discover screen is not
// a generate screen at all and shows the fallback, which is also TXT2IMG.
TEST_F(GenerateScreenTest, RequestTypeFollowsTheScreenName) {
    using S = AppManager;
    const std::pair<QString, RequestType> cases[] = {
        {S::GENERATE_SCREEN_TXT2IMG, RequestType::TXT2IMG},
        {S::GENERATE_SCREEN_UPSCALE, RequestType::UPSCALE},
        {S::GENERATE_SCREEN_INPAINT, RequestType::INPAINT},
        {S::GENERATE_SCREEN_IMG2IMG, RequestType::IMG2IMG},
        {S::GENERATE_SCREEN_POSE, RequestType::POSE},
        {S::GENERATE_SCREEN_GUIDEDMODE, RequestType::TXT2IMG},
        {S::DISCOVER_SCREEN, RequestType::TXT2IMG}};
    // The scene name is added to the failure message, since otherwise a failing row of the table
    // could not be told from the others.
    for (const auto& [name, type] : cases)
        EXPECT_EQ(UIGenerateScreen::requestTypeOfScene(name), type) << name.toStdString();
}

TEST_F(GenerateScreenTest, TypingCountsAtOnceButReachesTheConfigurationWhenEditingEnds) {
    UIGenerateScreen* screen = openTxt2img();
    // setText() acts like typing that is still going on: the counter follows, but the
    // configuration keeps its old prompt until endEdit().
    screen->inputFieldPrompt->setText(QString(37, QLatin1Char('x')));
    EXPECT_EQ(screen->textWordCount->text(), QStringLiteral("37/400"));
    EXPECT_EQ(txt2img().positive_prompt, QString());
    screen->inputFieldPrompt->endEdit();
    EXPECT_EQ(txt2img().positive_prompt, QString(37, QLatin1Char('x')));

    // Longer text is cut by the field, also when put in by code; counted in
    // UTF-16 units.
    screen->SetPromptText(QString(450, QLatin1Char('y')));
    // SetPromptText() needs no endEdit(): the text is in the configuration when it returns. Of the
    // 450 characters put in, the first 400 stay, in the field and in the configuration alike.
    EXPECT_EQ(txt2img().positive_prompt, QString(400, QLatin1Char('y')));
    EXPECT_EQ(screen->textWordCount->text(), QStringLiteral("400/400"));
    screen->inputFieldPrompt->setText(QStringLiteral("🦊 fox"));
    // The fox emoji lies outside the basic plane and takes two UTF-16 units, so the count is 2 + 1
    // for the space + 3 = 6, not 5.
    EXPECT_EQ(screen->textWordCount->text(), QStringLiteral("6/400"));
}

TEST_F(GenerateScreenTest, SurpriseMePutsOneOfTheCatalogPrompts) {
    UIGenerateScreen* screen = openTxt2img();
    screen->buttonSupriseMe->click();
    // Checks membership in the catalog list instead of one fixed text, so the test does not depend
    // on which prompt was picked. The picked text is printed when it fails.
    EXPECT_TRUE(AiData::Instance().surpriseMePrompts.contains(txt2img().positive_prompt))
        << txt2img().positive_prompt.toStdString();
    EXPECT_EQ(screen->inputFieldPrompt->text(), txt2img().positive_prompt);

    AiData::Instance().surpriseMePrompts.clear(); // nothing to pick: nothing changes
    screen->SetPromptText(QStringLiteral("mine"));
    screen->buttonSupriseMe->click();
    EXPECT_EQ(txt2img().positive_prompt, QStringLiteral("mine"));
}

TEST_F(GenerateScreenTest, AnUnknownSizeSelectsTheFirstButtonAndAClickSetsTheSizeUnsaved) {
    // 600 x 600 fits none of the three buttons. Opening the screen then does more than highlight
    // the first one: it also writes 512 x 512 into the configuration, so that the shown and the
    // used size agree.
    txt2img().width = 600;
    txt2img().height = 600;
    UIGenerateScreen* screen = openTxt2img();
    EXPECT_TRUE(screen->sizeButtonList[0]->isSelected);
    EXPECT_EQ(std::pair(txt2img().width, txt2img().height), std::pair(512, 512));

    screen->sizeButtonList[2]->button->click();
    QList<bool> selected;
    for (auto* button : screen->sizeButtonList)
        selected.append(button->isSelected);
    EXPECT_EQ(selected, (QList<bool>{false, false, true}));
    EXPECT_TRUE(screen->sizeButtonList[2]->SelectedIcon->active());
    EXPECT_EQ(std::pair(txt2img().width, txt2img().height), std::pair(828, 512));
    // The click changes the configuration in memory and nothing else: there is not even a stored
    // entry yet. Pressing generate or clicking a tag chip does save.
    EXPECT_FALSE(prefs->hasKey(PromptConfig::storageKey(RequestType::TXT2IMG)));
}

// One row of the table: the tag ids in the order they were selected, and the chip texts expected
// on the screen, with the closing "...add" or "...more" chip included.
struct RowCase {
    std::vector<int> selected;
    QStringList chips;
};

class GenerateTagRowTest : public GenerateFixture, public ::testing::WithParamInterface<RowCase> {};

TEST_P(GenerateTagRowTest, ShowsTenSelectedTagsAtMostInCatalogOrderThenMoreOrAdd) {
    txt2img().selectedTags = GetParam().selected;
    UIGenerateScreen* screen = openTxt2img();
    EXPECT_EQ(chipTexts(screen->tagChips()), GetParam().chips);
    // The chips lie inside the holder, which is as high as their rows need.
    for (const UITag* chip : screen->tagChips()) {
        // A chip has to end at least 5 units before the right edge of the holder. Positions have y
        // pointing up, so chips further down have a negative y, and -y + height gives a chip's
        // lower edge measured from the top.
        EXPECT_LE(chip->position().x() + chip->width() + 5, screen->tagHolderWidth());
        EXPECT_LE(-chip->position().y() + chip->height(), screen->tagHolderHeight());
    }
}

// Without a selection the row holds just "...add". Ids 9, 2, 5 come out as 2, 5, 9, because the
// catalog order counts and not the order of selection. Twelve ids, 3 to 14, pass the limit of ten:
// 3 to 12 are shown, 13 and 14 are left out, and the last chip reads "...more" instead of
// "...add".
INSTANTIATE_TEST_SUITE_P(
    Rows, GenerateTagRowTest,
    ::testing::Values(RowCase{{}, {"...add"}},
                      RowCase{{9, 2, 5}, {"Tag 2", "Tag 5", "Tag 9", "...add"}},
                      RowCase{{14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3},
                              {"Tag 3", "Tag 4", "Tag 5", "Tag 6", "Tag 7", "Tag 8", "Tag 9",
                               "Tag 10", "Tag 11", "Tag 12", "...more"}}));

TEST_F(GenerateScreenTest, ChipsToggleTheirTagAndTheLastChipOpensThePickerOnItsTab) {
    txt2img().selectedTags = {2};
    UIGenerateScreen* screen = openTxt2img();
    UITag* chip = screen->tagChips().first();
    EXPECT_EQ(chip->color(), QColor(QStringLiteral("#6A5BE4")));
    // The click deselects the tag but leaves the chip in the row in its other colour, so the
    // pointer can still be used below and the user could select the tag again. Unlike a size
    // click, this one is saved at once.
    chip->OnClick();
    EXPECT_EQ(txt2img().selectedTags, std::vector<int>{});
    EXPECT_EQ(chip->color(), QColor(QStringLiteral("#647080")));
    EXPECT_TRUE(prefs->getString(PromptConfig::storageKey(RequestType::TXT2IMG))
                    .contains(QStringLiteral("\"selectedTags\":[]")));

    screen->tagChips().last()->OnClick(); // "...add"
    // The picker lists what the stored filter names, so the last chip sets the filter to "All".
    // That is why the 14 tags of the test catalog are listed below.
    EXPECT_EQ(AppManager::instance()->tagFilterBy(), QStringLiteral("All"));
    PopupTags* popup = openedDialog<PopupTags>(screen);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->chips().size(), 14);
    EXPECT_TRUE(log.contains(Log::Level::Info, QStringLiteral("OnPopupTags")));

    // Closing the picker saves and rebuilds the row.
    popup->chips()[4]->OnClick();
    popup->OnClose();
    // Index 4 in the "All" list is Tag 5, as nothing was selected and the tags stood in catalog
    // order. Tag 2 was deselected earlier, so the rebuilt row no longer has its chip.
    EXPECT_EQ(chipTexts(screen->tagChips()), (QStringList{"Tag 5", "...add"}));
}

TEST_F(GenerateScreenTest, AdvancedSettingsShowTheConfigurationAndOpenAndClose) {
    PromptConfig& config = txt2img();
    config.steps = 33;
    config.cfg = 7.5f;
    config.batch_size = 4;
    config.clip_skip = 2;
    config.restore_faces = false;
    config.sampler_index = QStringLiteral("DPM++ 2M Karras");
    UIGenerateScreen* screen = openTxt2img();
    EXPECT_EQ(screen->sliderSteps->value(), 33.0f);
    EXPECT_EQ(screen->sliderCfgScale->value(), 7.5f);
    // The dropdown's value is an index, not a name: "DPM++ 2M Karras" is entry 2 of the sampler
    // list, counted from 0.
    EXPECT_EQ(screen->dropdownSampler->value(), 2);
    // The toggles work in pairs, and each pair shows one setting with exactly one half on. The six
    // values stand for batch size 1 and 4, clip skip 1 and 2, and restore faces on and off.
    EXPECT_EQ(
        (QList<bool>{screen->toggleBatchSize1->isOn(), screen->toggleBatchSize4->isOn(),
                     screen->toggleClipSkip1->isOn(), screen->toggleClipSkip2->isOn(),
                     screen->toggleRestoreFaceOn->isOn(), screen->toggleRestoreFaceOff->isOn()}),
        (QList<bool>{false, true, false, true, false, true}));

    // The open and close buttons take turns: whichever fits the current state is visible, together
    // with the settings view itself.
    screen->buttonAdvancedSettingOpen->click();
    EXPECT_TRUE(screen->isAdvancedSettingOpen);
    EXPECT_TRUE(screen->advancedSettingView()->active());
    EXPECT_FALSE(screen->buttonAdvancedSettingOpen->visible());
    EXPECT_TRUE(screen->buttonAdvancedSettingClose->visible());
    screen->buttonAdvancedSettingClose->click();
    EXPECT_FALSE(screen->advancedSettingView()->active());
}

TEST_F(GenerateScreenTest, GenerateRecordsThePromptCopiesTheControlsSavesThenStartsTheJob) {
    // A sampler name that is not in the list must not stop the screen from opening. It ends up as
    // "Euler a", which generate then writes back, as checked below.
    txt2img().sampler_index = QStringLiteral("no such sampler");
    txt2img().batch_size = 1;
    UIGenerateScreen* screen = openTxt2img();
    screen->SetPromptText(QStringLiteral("a lighthouse"));
    screen->sliderSteps->setValue(27.9f);
    screen->sliderCfgScale->setValue(7.5f);
    screen->toggleBatchSize4->setIsOn(true);
    screen->toggleClipSkip2->setIsOn(true);
    screen->toggleRestoreFaceOff->setIsOn(true);
    EXPECT_FALSE(screen->toggleBatchSize1->isOn()); // the pair's other half
    EXPECT_EQ(txt2img().batch_size, 1);             // nothing copied before generate

    screen->buttonGenerate->click();
    ASSERT_EQ(generated, std::vector<RequestType>{RequestType::TXT2IMG});
    // These lists were filled at the moment the job started. Finding the prompt and the new
    // settings in them proves that the history and the configuration were written before the job
    // began, which a check after the click could not show.
    EXPECT_EQ(historyWhenGenerated.front(), QStringList{"a lighthouse"});
    const auto stored = PromptConfig::fromJsonText(storedConfigWhenGenerated.front().toStdString());
    // Stops the test here when the stored text cannot be parsed, because the lines below read
    // through the result.
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->batch_size, 4);
    EXPECT_EQ(stored->clip_skip, 2);
    EXPECT_FALSE(stored->restore_faces);
    EXPECT_EQ(stored->steps, 28); // the slider keeps whole steps
    // The slider can stand at 7.5, but the fraction is dropped when generate copies it, so 7.0 is
    // stored. The steps differ: 27.9 is rounded up to 28.
    EXPECT_EQ(stored->cfg, 7.0f);
    EXPECT_EQ(stored->sampler_index, QStringLiteral("Euler a"));
    EXPECT_EQ(stored->positive_prompt, QStringLiteral("a lighthouse"));

    // The same prompt again adds no entry; an empty prompt is sent as it is.
    screen->buttonGenerate->click();
    screen->SetPromptText(QString());
    screen->buttonGenerate->click();
    EXPECT_EQ(generated.size(), 3u);
    // Three clicks leave two entries: the repeated "a lighthouse" is folded into the one before
    // it, while the empty prompt is recorded like any other.
    EXPECT_EQ(AppManager::instance()->promptHistory, (QStringList{"a lighthouse", ""}));
}

TEST_F(GenerateScreenTest, WithoutAStandInTheJobGoesToThePipeline) {
    // Made before the click and never handed to the screen: GenerateImageCall finds it by itself.
    // The test owns it and deletes it at the end.
    auto* pipeline = new GenerationPipeline;
    UIGenerateScreen* screen = openTxt2img();
    // Puts the real job function in the place of the fixture's recording one, so that the click
    // runs on into the pipeline.
    screen->startJob = GenerateImageCall::GenerateImage;
    screen->buttonGenerate->click();
    // The test catalog has no checkpoint, so the job ends in its error state.
    EXPECT_FALSE(log.texts(Log::Level::Info)
                     .filter(QStringLiteral("transistion from LOGIN to CREATING_IMAGE"))
                     .isEmpty());
    // The pipeline has to know which kind of request is running, so the screen's request type must
    // have reached the app manager as well.
    EXPECT_EQ(AppManager::instance()->generateImageRequestType, RequestType::TXT2IMG);
    delete pipeline;
}

TEST_F(GenerateScreenTest, TheGuidedModeButtonIsRememberedAndOpensGuidedMode) {
    // Starts from false, so that the true found afterwards can be put down to the click.
    AppManager::instance()->setIsGuidedMode(false);
    UIGenerateScreen* screen = openTxt2img();
    screen->buttonGuidedMode->click();
    EXPECT_TRUE(AppManager::instance()->isGuidedMode());
    EXPECT_EQ(scenes->activeSceneName(), AppManager::GENERATE_SCREEN_GUIDEDMODE);
}

TEST_F(GenerateScreenTest, BackReturnsToThePreviousScreen) {
    UIGenerateScreen* screen = openTxt2img();
    // The login screen was active before openTxt2img(), so that is where going back leads.
    screen->buttonNavigationBack->click();
    EXPECT_EQ(scenes->activeSceneName(), AppManager::LOGIN_SCREEN);
}

TEST_F(GenerateScreenTest, TheProfileReportsDeletionsAndItsLogoutLeadsToTheLoginScreen) {
    AppManager* manager = AppManager::instance();
    manager->userData = std::make_shared<UserData>(QStringLiteral("uid"), LOGIN_PROVIDER::GUEST,
                                                   QStringLiteral("guest"), QString(), QString());
    // Leaves the LOGIN state first. Otherwise the LOGIN state checked at the end would prove
    // nothing about the logout.
    manager->SetState(AppManager::State::INPUT_PROMPT);
    UIGenerateScreen* screen = openTxt2img();
    EXPECT_EQ(screen->buttonUserPic->text(), QString()) << "a guest's avatar is a person symbol";
    screen->buttonUserPic->click();
    EXPECT_TRUE(log.contains(Log::Level::Info, QStringLiteral("OnUserProfileButton")));
    PopupUserProfile* profile = openedDialog<PopupUserProfile>(screen);
    ASSERT_NE(profile, nullptr);

    // The popup's events are raised by hand, so the screen's handlers are tested without deleting
    // an account.
    profile->onDeleteFail.raise(QStringLiteral("no connection"));
    profile->onDeleteSuccess.raise();
    QStringList shown;
    for (QObject* note : screen->uiNotifications->launcher()->shown())
        shown.append(note->property("title").toString() + QStringLiteral(": ") +
                     note->property("message").toString());
    // Notifications are shown one at a time. The failure came first and is on show, so the success
    // raised right after it has to wait, and the marker stands for it in the expected list.
    if (screen->uiNotifications->launcher()->waitingCount() > 0)
        shown.append(QStringLiteral("(queued)"));
    EXPECT_EQ(shown, (QStringList{"Delete User: User delete failed: no connection", "(queued)"}));

    profile->onLogout.raise();
    EXPECT_TRUE(manager->userData); // one frame later
    // The logout is put off by one frame. Running that frame clears the user, sets the state to
    // LOGIN and loads the login screen.
    engine->runFrames(1);
    EXPECT_FALSE(manager->userData);
    EXPECT_EQ(manager->state(), AppManager::State::LOGIN);
    EXPECT_EQ(scenes->activeSceneName(), AppManager::LOGIN_SCREEN);
}

} // namespace
} // namespace Tavelo::Testing
