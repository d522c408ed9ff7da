#include "screens/gallery/LoadImageFromURL.h"
#include "screens/generate/AiNetworkViewHomeScreen.h"
#include "screens/generate/CardNetworkPopup.h"
#include "screens/generate/PopupAiNetwork.h"
#include "screens_picker/PickerFixture.h"
#include "ui/Fonts.h"
#include "ui/PictureImageProvider.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(MurevaPlugin)

namespace Tavelo::Testing {
namespace {

// The layouts in a phone-sized window: they must come up without QML
// warnings, and only the cards on screen load their pictures. With
// MUREVA_PICKER_SHOTS=<folder> the window is saved as PNGs to look at (run
// under xvfb-run with QT_QPA_PLATFORM=xcb for the full Material look).
class PickerLayoutTest : public PickerTest {
protected:
    PickerLayoutTest() {
        // Once per program: the style cannot change after Controls loaded.
        static const bool styled = [] {
            // The colours the app's window gives the style.
            qputenv("QT_QUICK_CONTROLS_MATERIAL_THEME", "Dark");
            qputenv("QT_QUICK_CONTROLS_MATERIAL_ACCENT", "#6A5BE4");
            QQuickStyle::setStyle(QStringLiteral("Material"));
            return loadFonts();
        }();
        EXPECT_TRUE(styled);
        qml.addImageProvider(QLatin1String(UIPicture::PROVIDER), new PictureImageProvider);
        window.resize(412, 915);
        window.setColor(QColor(0x0F, 0x11, 0x17));
        window.show();
        // Layouts size themselves from the window, which a display may
        // resize only after showing it.
        EXPECT_TRUE(processEventsUntil(
            [&] { return window.isExposed() && window.contentItem()->height() == 915; }));
    }

    // Window events come from the display in real time, not on the engine's
    // clock.
    static bool processEventsUntil(const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    std::unique_ptr<QQuickItem> create(const char* file, const char* property, QObject* model) {
        QQmlComponent component(&qml, QUrl(QStringLiteral("qrc:/Mureva/") + QLatin1String(file)));
        std::unique_ptr<QObject> object(component.createWithInitialProperties(
            {{QLatin1String(property), QVariant::fromValue(model)}}));
        EXPECT_TRUE(object) << component.errorString().toStdString();
        std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(object.release()));
        if (item)
            item->setParentItem(window.contentItem());
        return item;
    }

    QStringList problems() const {
        return log.texts(Log::Level::Warning) + log.texts(Log::Level::Error);
    }

    void shoot(const QString& name) {
        const QString folder = qEnvironmentVariable("MUREVA_PICKER_SHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        window.grabWindow().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

    int loadedPictures(const PopupAiNetwork& popup) {
        int loaded = 0;
        for (const auto* card : popup.content->cards<CardNetworkPopup>())
            loaded += card->cardImage->texture().isNull() ? 0 : 1;
        return loaded;
    }

    QQmlEngine qml;
    QQuickWindow window;
};

TEST_F(PickerLayoutTest, NetworkPopupLoadsTheVisibleCardsOnly) {
    addNetworksWithPictures(25);
    catalog.additionalNetworks[0].display_name = QStringLiteral("A network with a very long name");
    config().selectedAiNetworks = {{1, 0.8f}, {2, 1.2f}};
    app->setFavAiNetworIdList({2});
    PopupAiNetwork popup;
    popup.Init(RequestType::TXT2IMG, false);
    const auto layout = create("PopupAiNetwork.qml", "controller", &popup);
    ASSERT_TRUE(layout);
    EXPECT_TRUE(engine->runUntil([&] { return loadedPictures(popup) >= 2; }, 10));
    engine->runFrames(10);
    const int loaded = loadedPictures(popup);
    // Two columns of tall cards: some rows are on screen, most of the ten are not.
    EXPECT_GE(loaded, 2);
    EXPECT_LT(loaded, 10);
    shoot(QStringLiteral("popup-networks"));
    EXPECT_EQ(problems(), QStringList{});
}

TEST_F(PickerLayoutTest, CheckpointPopupAndStripsComeUpClean) {
    for (int id : {10, 11, 12})
        addCheckpoint({id, QStringLiteral("Checkpoint %1").arg(id), id});
    config().base_model_id = 11;
    addNetwork({1, QStringLiteral("Ink"), 3});
    config().selectedAiNetworks = {{1, 0.8f}};

    AiNetworkViewHomeScreen checkpoints(RequestType::TXT2IMG, true);
    AiNetworkViewHomeScreen networks(RequestType::TXT2IMG, false);
    checkpoints.PopulateAiNetworkList();
    networks.PopulateAiNetworkList();
    const auto checkpointStrip = create("AiNetworkViewHomeScreen.qml", "strip", &checkpoints);
    const auto networkStrip = create("AiNetworkViewHomeScreen.qml", "strip", &networks);
    ASSERT_TRUE(checkpointStrip && networkStrip);
    for (QQuickItem* strip : {checkpointStrip.get(), networkStrip.get()})
        strip->setWidth(412 - 32);
    checkpointStrip->setPosition({16, 16});
    EXPECT_TRUE(processEventsUntil([&] { return checkpointStrip->height() > 150; }));
    networkStrip->setPosition({16, 16 + checkpointStrip->height() + 24});
    engine->runFrames(5);
    shoot(QStringLiteral("strips"));
    checkpointStrip->setVisible(false);
    networkStrip->setVisible(false);

    PopupAiNetwork popup;
    popup.Init(RequestType::TXT2IMG, true);
    const auto layout = create("PopupAiNetwork.qml", "controller", &popup);
    ASSERT_TRUE(layout);
    engine->runFrames(5);
    shoot(QStringLiteral("popup-checkpoints"));
    popup.OnFilterByChanged(2); // no favourites: the empty state
    engine->runFrames(5);
    shoot(QStringLiteral("popup-empty"));
    EXPECT_EQ(problems(), QStringList{});
}

} // namespace
} // namespace Tavelo::Testing
