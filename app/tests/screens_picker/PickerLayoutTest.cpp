/*
 * Brings the picker popups and the home screen's strips up in the app window with a catalog
 * written by the test, lets frames run until they settle, and then expects look to report no
 * problem. A controller is filled before its layout is created, and is declared before it so that
 * it outlives it. The first test also counts the cards that hold a picture, to show that loading
 * follows what is on screen.
 */
#include "screens/generate/pickers/AiNetworkViewHomeScreen.h"
#include "screens/generate/pickers/CardNetworkPopup.h"
#include "screens/generate/pickers/PopupAiNetwork.h"
#include "screens_picker/PickerFixture.h"
#include "support/AppWindow.h"

#include <QQuickItem>

namespace Tavelo::Testing {
namespace {

// The layouts in the app's window: they must come up without a warning, and
// only the cards on screen load their pictures.
class PickerLayoutTest : public PickerTest {
protected:
    // Nothing here talks to a server, so every warning is a fault.
    QStringList look(const QString& shot) {
        return appWindow.look(shot, log, AppWindow::Warnings::All);
    }

    // A card counts once its image has a texture, so loads still under way are left out.
    int loadedPictures(const PopupAiNetwork& popup) {
        int loaded = 0;
        for (const auto* card : popup.content->cards<CardNetworkPopup>())
            loaded += card->cardImage->texture().isNull() ? 0 : 1;
        return loaded;
    }

    // Belongs to the derived class and is therefore destroyed before the fixture's engine and
    // scenes, which it was given.
    AppWindow appWindow{*engine, scenes};
};

TEST_F(PickerLayoutTest, NetworkPopupLoadsTheVisibleCardsOnly) {
    addNetworksWithPictures(25);
    catalog.additionalNetworks[0].display_name = QStringLiteral("A network with a very long name");
    // The network with the long name is among the selected ones, so the check for cut text meets
    // it in that state as well.
    config().selectedAiNetworks = {{1, 0.8f}, {2, 1.2f}};
    app->setFavAiNetworIdList({2});
    PopupAiNetwork popup;
    popup.Init(RequestType::TXT2IMG, false);
    const auto layout = appWindow.create("PopupAiNetwork.qml", "controller", &popup);
    ASSERT_TRUE(layout);
    EXPECT_TRUE(engine->runUntil([&] { return loadedPictures(popup) >= 2; }, 10));
    // Further frames after the first two pictures, so that cards loading out of sight would be
    // counted too.
    engine->runFrames(10);
    const int loaded = loadedPictures(popup);
    // Two columns of tall cards: some rows are on screen, most of the ten are not.
    EXPECT_GE(loaded, 2);
    EXPECT_LT(loaded, 10);
    EXPECT_EQ(look(QStringLiteral("popup-networks")), QStringList{});
}

TEST_F(PickerLayoutTest, CheckpointPopupAndStripsComeUpClean) {
    for (int id : {10, 11, 12})
        addCheckpoint({id, QStringLiteral("Checkpoint %1").arg(id), id});
    config().base_model_id = 11;
    addNetwork({1, QStringLiteral("Ink"), 3});
    config().selectedAiNetworks = {{1, 0.8f}};

    AiNetworkViewHomeScreen checkpoints(RequestType::TXT2IMG, true);
    AiNetworkViewHomeScreen networks(RequestType::TXT2IMG, false);
    // Both strips get their cards before their layouts are created, so the layouts come up with
    // content.
    checkpoints.PopulateAiNetworkList();
    networks.PopulateAiNetworkList();
    const auto checkpointStrip =
        appWindow.create("AiNetworkViewHomeScreen.qml", "strip", &checkpoints);
    const auto networkStrip = appWindow.create("AiNetworkViewHomeScreen.qml", "strip", &networks);
    ASSERT_TRUE(checkpointStrip && networkStrip);
    for (QQuickItem* strip : {checkpointStrip.get(), networkStrip.get()})
        strip->setWidth(412 - 32);
    checkpointStrip->setPosition({16, 16});
    appWindow.settle();
    // The strip's height follows from its content, so it can be read once the window has settled.
    // It is needed to place the second strip 24 below the first.
    EXPECT_GT(checkpointStrip->height(), 150);
    networkStrip->setPosition({16, 16 + checkpointStrip->height() + 24});
    engine->runFrames(5);
    EXPECT_EQ(look(QStringLiteral("strips")), QStringList{});
    // The strips stay alive until the test ends, so they are hidden to keep them out of the
    // popup's pictures and checks.
    checkpointStrip->setVisible(false);
    networkStrip->setVisible(false);

    PopupAiNetwork popup;
    popup.Init(RequestType::TXT2IMG, true);
    const auto layout = appWindow.create("PopupAiNetwork.qml", "controller", &popup);
    ASSERT_TRUE(layout);
    engine->runFrames(5);
    EXPECT_EQ(look(QStringLiteral("popup-checkpoints")), QStringList{});
    popup.OnFilterByChanged(2); // no favourites: the empty state
    engine->runFrames(5);
    EXPECT_EQ(look(QStringLiteral("popup-empty")), QStringList{});
}

} // namespace
} // namespace Tavelo::Testing
