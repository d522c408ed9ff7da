/*
 * Brings the text-to-image screen and its popups up with their real layouts in a window and takes
 * a look at each stage. Every look has to come back with an empty list of complaints. The first
 * test goes through one screen step by step, so each stage builds on the one before, and a popup
 * is closed and settled before the next one opens. The second test measures how long the switch
 * from the login screen takes and fails only if no frame arrives in time.
 */
#include "accounts/PopupUserProfile.h"
#include "platform/ItemLocator.h"
#include "screens/generate/form/PopupSettings.h"
#include "screens/generate/pickers/PopupPromptHistory.h"
#include "screens/generate/pickers/PopupTags.h"
#include "support/AppWindow.h"
#include "support/GenerateFixture.h"

#include <QElapsedTimer>
#include <iostream>

namespace Tavelo::Testing {
namespace {

// The screen and its popups with their layouts, in the app's window.
class LayoutsTest : public GenerateFixture {
protected:
    // The base class is told not to do the start-up. The window is a member and is built before
    // this body runs, so it is already there when the start-up loads its first screen.
    LayoutsTest()
        : GenerateFixture(false) {
        beginStartUp();
        finishStartUp();
    }

    QQuickItem* screenItem() const { return scenes->item(AppManager::GENERATE_SCREEN_TXT2IMG); }

    AppWindow appWindow{*engine, scenes};
};

TEST_F(LayoutsTest, TheScreenAndItsPopupsComeUpCleanly) {
    AppManager::instance()->promptHistory = {
        "a lighthouse in a storm", "a fox reading a book by candle light in an old library, "
                                   "oil painting, warm colours, soft light"};
    // Twelve tags are more than the row shows, so the look covers a full row of ten chips and
    // "...more".
    txt2img().selectedTags = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    UIGenerateScreen* screen = openTxt2img();
    ASSERT_NE(screenItem(), nullptr);
    EXPECT_EQ(appWindow.look(QStringLiteral("txt2img"), log), QStringList{});

    // A notification leaves the top bar's back arrow uncovered.
    screen->uiNotifications->LaunchFailNotification(QStringLiteral("image not found"),
                                                    QStringLiteral("Please add image"));
    EXPECT_EQ(appWindow.look(QStringLiteral("txt2img-notification"), log), QStringList{});
    const auto* notification = ItemLocator::find(screenItem(), QStringLiteral("notification"));
    const auto* back = ItemLocator::find(screenItem(), QStringLiteral("back"));
    // Both items must have been found, since their rectangles are read next.
    ASSERT_TRUE(notification && back);
    EXPECT_FALSE(ItemLocator::visibleSceneRect(notification)
                     .intersects(ItemLocator::visibleSceneRect(back)));

    // The phrase has 35 characters, so twelve of them make 420. The field cuts that to its limit
    // of 400, and the look shows the fullest prompt the form can hold.
    screen->SetPromptText(
        QString(QStringLiteral("a very long prompt with many words ")).repeated(12));
    screen->OnAdvanceSettingOpen();
    EXPECT_EQ(appWindow.look(QStringLiteral("txt2img-long-prompt"), log), QStringList{});
    auto* form = screenItem()->findChild<QQuickItem*>(QStringLiteral("generateForm"));
    ASSERT_NE(form, nullptr);
    // Scrolls to the very end: content height minus visible height is the largest offset that
    // still fills the view. The advanced settings, opened above, lie in the lower part of the
    // form.
    form->setProperty("contentY", form->property("contentHeight").toReal() - form->height());
    EXPECT_EQ(appWindow.look(QStringLiteral("txt2img-advanced"), log), QStringList{});

    // Set by hand because OnPopupTags() is called directly here. With an empty filter the picker
    // would list no tags.
    AppManager::instance()->setTagFilterBy(QStringLiteral("All"));
    screen->OnPopupTags();
    EXPECT_EQ(appWindow.look(QStringLiteral("popup-tags"), log), QStringList{});
    openedDialog<PopupTags>(screen)->OnClose();
    // Gives the closing popup time to go away, so that it is not part of the next look.
    appWindow.settle();

    screen->OnPromptHistoryButton();
    EXPECT_EQ(appWindow.look(QStringLiteral("popup-prompt-history"), log), QStringList{});
    openedDialog<PopupPromptHistory>(screen)->OnClosePopup();
    appWindow.settle();

    // The settings popup is opened directly, with a set-up function that does nothing, so it shows
    // the state of its own layout.
    OpenDialog<PopupSettings>(screen, QStringLiteral("PopupSettings.qml"), [](PopupSettings&) {});
    EXPECT_EQ(appWindow.look(QStringLiteral("popup-settings"), log), QStringList{});
}

// A figure, not a check: from the login screen to the text-to-image screen
// shown (loaded, filled, its first frame rendered).
TEST_F(LayoutsTest, ReportsTheSwitchFromTheLoginScreen) {
    txt2img().selectedTags = {1, 2, 3};
    bool swapped = false;
    // The window is also the context object, so the lambda runs on the window's thread. When a
    // render thread emits the signal, the call is queued and waits for processEvents() in the loop
    // below, which lets the plain bool do without a lock.
    QObject::connect(appWindow.window(), &QQuickWindow::frameSwapped, appWindow.window(),
                     [&] { swapped = true; });
    QElapsedTimer timer;
    timer.start();
    AppManager::instance()->LoadScene(AppManager::GENERATE_SCREEN_TXT2IMG);
    engine->runFrames(2);
    // The render loop may run on its own thread: wait in real time, bounded.
    while (!swapped && timer.elapsed() < 5000) {
        QCoreApplication::processEvents();
        engine->runFrames(1);
    }
    const bool shown = swapped;
    // Nanoseconds divided by a million give milliseconds with their fraction.
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    EXPECT_TRUE(shown);
    // Puts the figure into the test report as well, where it can be compared between runs.
    RecordProperty("switch_ms", QString::number(ms, 'f', 1).toStdString());
    std::cout << "login -> text-to-image shown after " << ms << " ms\n";
}

} // namespace
} // namespace Tavelo::Testing
