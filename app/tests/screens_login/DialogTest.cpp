#include "platform/RuntimeFixture.h"
#include "ui/DialogOpener.h"
#include "ui/PopupConfirm.h"

#include <QPointer>

namespace Tavelo::Testing {
namespace {

class DialogTest : public RuntimeFixture {
protected:
    // The registry is shared by the whole process, so it is emptied here and again in the
    // destructor; otherwise these scenes would leak into other tests. ScreenA is loaded because
    // its controller owns the dialogs.
    DialogTest() {
        SceneRegistry::clear();
        for (const char* name : {"ScreenA", "ScreenB"})
            SceneRegistry::add(QString::fromLatin1(name), QString(), [] { return new QObject; });
        scenes->loadScene("ScreenA");
    }
    ~DialogTest() override { SceneRegistry::clear(); }

    PopupConfirm* open(bool openPopup = true) {
        return OpenDialog<PopupConfirm>(
            scenes->controller("ScreenA"), "PopupConfirm.qml",
            [](PopupConfirm& dialog) { dialog.Init("Remove", "Remove it?"); }, openPopup);
    }
    // Past the container's destroy time.
    void waitDestroyTime() { engine->advance(UIPopup::DESTROY_SECONDS + 0.05); }
};

TEST_F(DialogTest, OnlyConfirmingRaisesTheHandlerAndEveryButtonEndsTheDialog) {
    struct Case {
        const char* button;
        UIButton* PopupConfirm::*member;
        int raised;
    };
    for (const Case& c : {Case{"confirm", &PopupConfirm::buttonConfirm, 1},
                          Case{"cancel", &PopupConfirm::buttonCancel, 0},
                          Case{"close", &PopupConfirm::buttonNavigationClose, 0}}) {
        SCOPED_TRACE(c.button);
        const QPointer<PopupConfirm> dialog = open();
        EXPECT_EQ(dialog->titleText->text(), "Remove");
        EXPECT_EQ(dialog->messageText->text(), "Remove it?");
        EXPECT_TRUE(dialog->popup()->opened());
        int raised = 0;
        // Starts as true, so the check below passes only if the handler really ran and saw the
        // dialog still open.
        bool closingWhenRaised = true;
        dialog->onConfirm.subscribe([&] {
            ++raised;
            closingWhenRaised = dialog->popup()->closing();
        });
        (dialog->*c.member)->click();
        EXPECT_TRUE(dialog) << "buttons are bound when the dialog starts, a frame later";
        EXPECT_FALSE(dialog->popup()->closing());

        engine->runFrames(1);
        ASSERT_TRUE(dialog->started());
        (dialog->*c.member)->click();
        (dialog->*c.member)->click(); // a second tap while it closes changes nothing
        // Still 1 for confirm after three clicks: the first came before the start, the third
        // during the closing.
        EXPECT_EQ(raised, c.raised);
        if (c.raised) {
            EXPECT_FALSE(closingWhenRaised) << "the handler runs before the closing starts";
        }
        EXPECT_TRUE(dialog->popup()->closing());
        EXPECT_FALSE(dialog->popup()->opened()) << "the backdrop goes at once";
        waitDestroyTime();
        EXPECT_TRUE(dialog.isNull());
    }
}

TEST_F(DialogTest, ConfirmWithoutHandlerCloses) {
    // With openPopup false the dialog exists and is set up, but its popup is not shown.
    const QPointer<PopupConfirm> dialog = open(false);
    EXPECT_FALSE(dialog->popup()->opened());
    engine->runFrames(1);
    dialog->OnConfirm();
    waitDestroyTime();
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(DialogTest, NoDialogOutlivesItsScreen) {
    const QPointer<PopupConfirm> dialog = open();
    engine->runFrames(1);
    // The dialog is not closed first, so only the loss of its screen can end it.
    scenes->loadScene("ScreenB");
    engine->runFrames(1);
    EXPECT_TRUE(dialog.isNull());
}

} // namespace
} // namespace Tavelo::Testing
