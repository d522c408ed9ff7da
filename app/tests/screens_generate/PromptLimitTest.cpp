// Typing at the prompt's character limit, with real key events into the
// prompt field of the app's window.

#include "support/AppWindow.h"
#include "support/GenerateFixture.h"

#include <QTest>

namespace Tavelo::Testing {
namespace {

class PromptLimitTest : public GenerateFixture {
protected:
    // As the window is a member, it exists before this body runs the start-up by hand, and the
    // screens load into it.
    PromptLimitTest()
        : GenerateFixture(false) {
        beginStartUp();
        finishStartUp();
    }

    // The prompt card's text field: the one text area of the screen.
    QQuickItem* promptField() const {
        // Searches the whole item tree. The type is checked by its name because Qt keeps the
        // QQuickTextEdit class private. Hidden text areas are passed over, and the result is null
        // when none is visible.
        for (QQuickItem* item :
             scenes->item(AppManager::GENERATE_SCREEN_TXT2IMG)->findChildren<QQuickItem*>())
            if (item->inherits("QQuickTextEdit") && item->isVisible())
                return item;
        return nullptr;
    }

    AppWindow appWindow{*engine, scenes};
};

TEST_F(PromptLimitTest, KeysPastTheLimitAreRefusedAndTheTextAndCaretStay) {
    UIGenerateScreen* screen = openTxt2img();
    const int limit = UIGenerateScreen::PROMPT_CHARACTER_LIMIT;
    struct Case {
        int caret; // where the user types
        const char* name;
    };
    for (const Case& row : {Case{limit - 2, "at the end"}, Case{10, "in the middle"}}) {
        // With a limit of 400 this is 39 times ten letters plus eight, 398 in all, which leaves
        // room for exactly two more. The first case's caret, limit - 2, is therefore the end of
        // the text.
        const QString start = QString(QStringLiteral("abcdefghij")).repeated(limit / 10 - 1) +
                              QStringLiteral("klmnopqr");
        screen->SetPromptText(start);
        appWindow.settle(100);
        QQuickItem* field = promptField();
        ASSERT_NE(field, nullptr);
        // Key events go to the item with focus, so without this line the typing would not reach
        // the field.
        field->forceActiveFocus();
        field->setProperty("cursorPosition", row.caret);
        appWindow.settle(50);

        // Six keys are sent one by one. The std::string matters: looping over the bare literal
        // would also send its closing zero character.
        for (const char key : std::string("123456"))
            QTest::keyClick(appWindow.window(), key);
        appWindow.settle(50);

        QString expected = start;
        // "1" and "2" fill the last two places at the caret, and "3" to "6" are refused. Cutting
        // the text at its end instead would push out old letters in the second case.
        expected.insert(row.caret, QStringLiteral("12"));
        EXPECT_EQ(screen->inputFieldPrompt->text(), expected) << row.name;
        EXPECT_EQ(field->property("text").toString(), expected) << row.name;
        // The caret moves past the two accepted digits and stays there. A field that put its text
        // back after each refused key could send it elsewhere.
        EXPECT_EQ(field->property("cursorPosition").toInt(), row.caret + 2) << row.name;
        EXPECT_EQ(screen->textWordCount->text(), QStringLiteral("400/400")) << row.name;
    }
}

} // namespace
} // namespace Tavelo::Testing
