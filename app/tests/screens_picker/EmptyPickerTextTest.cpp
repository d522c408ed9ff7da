// What the picker says when it has no cards: "All" with an empty catalog is
// not a filter to change.

#include "screens/generate/pickers/PopupAiNetwork.h"
#include "screens_picker/PickerFixture.h"
#include "support/AppWindow.h"

#include <QQuickItem>

namespace Tavelo::Testing {
namespace {

// Builds the picker's real layout in the app window for two ways of having no cards, and reads the
// texts that a user would see in it. Each case expects one message and also the absence of the
// other, so a layout that shows both fails.
class EmptyPickerTextTest : public PickerTest {
protected:
    // The texts shown below `item`.
    static QStringList shownTexts(const QQuickItem* item) {
        QStringList texts;
        // A hidden item ends the search for its whole branch, so a message that exists in the
        // layout but is not shown is left out.
        if (!item || !item->isVisible())
            return texts;
        // Compared by class name because Qt keeps the class behind QML's Text in its private
        // headers.
        if (item->inherits("QQuickText"))
            texts.append(item->property("text").toString());
        for (const QQuickItem* child : item->childItems())
            texts += shownTexts(child);
        return texts;
    }

    AppWindow appWindow{*engine, scenes};
};

TEST_F(EmptyPickerTextTest, AllWithAnEmptyCatalogSaysTheModelsHaveNotArrived) {
    const QString notArrived =
        QStringLiteral("No models yet: they arrive once the server can be reached.");
    const QString changeFilter =
        QStringLiteral("Nothing matches this filter. Choose \"All\" to see every model.");
    struct Case {
        bool withCatalog;
        int filter; // 0 "All", 2 "Favourite"
        QString shown, notShown;
    };
    // The order matters: the checkpoint added for the second case stays in the catalog, so the
    // empty catalog has to come first.
    for (const Case& row :
         {Case{false, 0, notArrived, changeFilter}, Case{true, 2, changeFilter, notArrived}}) {
        if (row.withCatalog)
            addCheckpoint({10, QStringLiteral("Checkpoint 10"), 10});
        app->setPopupCheckpointFilterBy(row.filter);
        // Declared before the layout, which uses it as its controller, so that the layout is
        // destroyed first.
        PopupAiNetwork popup;
        popup.Init(RequestType::TXT2IMG, true);
        const auto layout = appWindow.create("PopupAiNetwork.qml", "controller", &popup);
        ASSERT_TRUE(layout);
        appWindow.shoot(QStringLiteral("picker-empty-%1").arg(row.filter));
        const QStringList texts = shownTexts(layout.get());
        EXPECT_TRUE(texts.contains(row.shown)) << row.filter;
        EXPECT_FALSE(texts.contains(row.notShown)) << row.filter;
    }
}

} // namespace
} // namespace Tavelo::Testing
