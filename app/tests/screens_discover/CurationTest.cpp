// The curation screen in the app's window, used with real taps and keys
// against the real cloud: only an administrator gets there; every artwork
// shows; the mark publishes and unpublishes (and turns back when the write
// fails); taps select, the selected go together; a page of a chosen size is
// jumped to; a folder is imported file by file on the engine's clock, with
// its progress, a stop and a report.

#include "community/discover/CardDiscoverAdminOnly.h"
#include "community/discover/UIDiscoverScreenAdminOnly.h"
#include "platform/SceneRegistry.h"
#include "screens_discover/FeedFixture.h"
#include "support/AppWindow.h"
#include "support/UserInput.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace Tavelo::Testing {
namespace {

class CurationTest : public FeedFixture {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startFeed()); }

    UIDiscoverScreenAdminOnly* curation() const {
        return qobject_cast<UIDiscoverScreenAdminOnly*>(
            scenes->controller(UIDiscoverScreen::ADMIN_SCREEN));
    }

    // From the feed's own button, as an administrator reaches it.
    UIDiscoverScreenAdminOnly* openCuration() {
        if (!openFeed())
            return nullptr;
        appWindow.settle();
        if (!user.tap(QStringLiteral("Curate")))
            return nullptr;
        UIDiscoverScreenAdminOnly* screen = nullptr;
        if (!waitFor([&] { return (screen = curation()) != nullptr; }) || !waitForPage(*screen))
            return nullptr;
        appWindow.settle();
        return screen;
    }

    // The named part of the card's view (its mark, its picture).
    static QQuickItem* partOf(QQuickItem* item, const CardDiscover* card, const QString& name,
                              bool inCard = false) {
        inCard = inCard || item->property("card").value<QObject*>() == card;
        if (inCard && item->objectName() == name)
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = partOf(child, card, name, inCard))
                return found;
        return nullptr;
    }
    QQuickItem* partOf(const CardDiscover* card, const QString& name) const {
        return partOf(appWindow.window()->contentItem(), card, name);
    }

    CardDiscover* cardOf(UIMyArtScreen& screen, const QString& id) const {
        for (CardDiscover* card : screen.cards())
            if (card->artwork.id == id)
                return card;
        return nullptr;
    }

    bool tapPart(UIMyArtScreen& screen, const QString& id, const QString& part) {
        CardDiscover* card = cardOf(screen, id);
        QQuickItem* item = card ? partOf(card, part) : nullptr;
        EXPECT_NE(item, nullptr) << id.toStdString() << ' ' << part.toStdString();
        return item && user.tap(item);
    }

    // The stored document's "publish", or nothing when it is gone.
    std::optional<bool> storedPublish(const QString& id) {
        const Json document =
            call("GET", QStringLiteral("/v1/documents/artworks/") + id, {}, admin.token, 200);
        return document.contains("fields")
                   ? std::optional(document["fields"].value("publish", false))
                   : std::nullopt;
    }

    // Replaces the field's text with `text`, as a user selecting it all and
    // typing over it.
    void typeInto(const QString& field, const QString& text) {
        ASSERT_TRUE(user.tap(field));
        QTest::keyClick(appWindow.window(), Qt::Key_A, Qt::ControlModifier);
        user.type(text);
    }

    AppWindow appWindow{*engine, scenes};
    UserInput user{appWindow};
};

TEST_F(CurationTest, OnlyAnAdministratorGetsThereAndSeesEveryArtwork) {
    addArtwork(ann, 0, false);
    addArtwork(bob, 1, true);
    ASSERT_NE(openFeed(), nullptr);
    appWindow.settle();
    EXPECT_FALSE(user.shows(QStringLiteral("Curate")));
    // Loaded anyway (the app's navigation has no way there), it offers nothing.
    app->LoadScene(UIDiscoverScreen::ADMIN_SCREEN);
    ASSERT_TRUE(waitFor([&] { return curation() != nullptr; }));
    appWindow.settle();
    EXPECT_TRUE(user.shows(QStringLiteral("Curation is for administrators")));
    EXPECT_FALSE(user.shows(QStringLiteral("Import")));
    EXPECT_TRUE(curation()->cards().isEmpty());

    ASSERT_NO_FATAL_FAILURE(signInAsAdmin());
    UIDiscoverScreenAdminOnly* screen = openCuration();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(cardIds(*screen), QStringList({artworkId(1), artworkId(0)}));
    for (CardDiscover* card : screen->cards())
        EXPECT_EQ(card->buttonFavOn->visible(), card->artwork.publish) << card->index;
    EXPECT_TRUE(appWindow.problems(log).isEmpty())
        << appWindow.problems(log).join(u'\n').toStdString();
}

TEST_F(CurationTest, TheMarkPublishesAndUnpublishesAndTurnsBackWhenTheWriteFails) {
    addArtwork(ann, 0, false);
    ASSERT_NO_FATAL_FAILURE(signInAsAdmin());
    UIDiscoverScreenAdminOnly* screen = openCuration();
    ASSERT_NE(screen, nullptr);
    CardDiscover* card = cardOf(*screen, artworkId(0));
    ASSERT_NE(card, nullptr);
    for (const bool publish : {true, false}) {
        ASSERT_TRUE(tapPart(*screen, artworkId(0), QStringLiteral("CardMark")));
        ASSERT_TRUE(waitFor([&] { return storedPublish(artworkId(0)) == publish; }))
            << "publish " << publish;
        EXPECT_EQ(card->buttonFavOn->visible(), publish);
    }

    cloud->stop();
    ASSERT_TRUE(tapPart(*screen, artworkId(0), QStringLiteral("CardMark")));
    ASSERT_TRUE(waitFor([&] { return !notificationTitles(*screen).isEmpty(); }));
    EXPECT_EQ(notificationTitles(*screen), QStringList{QStringLiteral("Publish Failed")});
    EXPECT_FALSE(card->buttonFavOn->visible());
    ASSERT_NO_FATAL_FAILURE(restartCloud());
    EXPECT_EQ(storedPublish(artworkId(0)), false);
}

TEST_F(CurationTest, TapsSelectWithoutTheViewerAndTheSelectedAreDeletedTogether) {
    const User* owners[] = {&ann, &bob};
    for (int minute = 0; minute < 6; ++minute)
        addArtwork(*owners[minute % 2], minute, minute % 3 == 0);
    ASSERT_NO_FATAL_FAILURE(signInAsAdmin());
    UIDiscoverScreenAdminOnly* screen = openCuration();
    ASSERT_NE(screen, nullptr);

    for (const int minute : {5, 2, 4})
        ASSERT_TRUE(tapPart(*screen, artworkId(minute), QStringLiteral("CardPicture")));
    ASSERT_TRUE(tapPart(*screen, artworkId(4), QStringLiteral("CardPicture")));
    EXPECT_FALSE(scenes->isLoaded(AppManager::EDIT_ARTWORK_SCREEN));
    for (CardDiscover* card : screen->cards()) {
        const bool chosen = card->artwork.id == artworkId(5) || card->artwork.id == artworkId(2);
        EXPECT_EQ(card->iconSelected->active(), chosen) << card->artwork.id.toStdString();
    }
    ASSERT_TRUE(user.tap(QStringLiteral("Delete selected (2)")));
    ASSERT_TRUE(user.tap(QStringLiteral("OK")));
    ASSERT_TRUE(waitFor([&] { return cardIds(*screen).size() == 4 && screen->gridSettled(); }));
    EXPECT_EQ(cardIds(*screen),
              QStringList({artworkId(4), artworkId(3), artworkId(1), artworkId(0)}));
    call("GET", QStringLiteral("/v1/documents/artworks/") + artworkId(5), {}, admin.token, 404);
    call("GET", QStringLiteral("/v1/documents/artworks/") + artworkId(2), {}, admin.token, 404);

    // With nothing selected the button only rebuilds the grid.
    ASSERT_TRUE(user.tap(QStringLiteral("Delete selected (0)")));
    ASSERT_TRUE(waitForPage(*screen));
    EXPECT_EQ(cardIds(*screen).size(), 4);
}

// Page 2 of size 3 is the seventh to ninth artwork, whatever the store's
// cursor stood on; show-more goes on after it, and a page past the last
// artwork is empty.
TEST_F(CurationTest, JumpsToAPageOfTheChosenSize) {
    addPublished(11);
    ASSERT_NO_FATAL_FAILURE(signInAsAdmin());
    UIDiscoverScreenAdminOnly* screen = openCuration();
    ASSERT_NE(screen, nullptr);
    struct Case {
        QString page;
        QString size;
        QStringList shown;
        QString pageAfter; // what the page field then says
    };
    const QStringList newest = [] {
        QStringList ids;
        for (int minute = 10; minute >= 0; --minute)
            ids.append(artworkId(minute));
        return ids;
    }();
    for (const Case& row :
         {Case{"2", "3", newest.mid(6, 3), "2"}, Case{"0", "5", newest.mid(0, 5), "0"},
          Case{"1", "x", newest.mid(5, 5), "1"}, Case{"9", "4", {}, "9"}}) {
        const std::string name = row.page.toStdString() + '/' + row.size.toStdString();
        ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("CurationPage"), row.page));
        ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("CurationPageSize"), row.size));
        ASSERT_TRUE(user.tap(QStringLiteral("Go"))) << name;
        ASSERT_TRUE(waitForPage(*screen)) << name;
        EXPECT_EQ(cardIds(*screen), row.shown) << name;
        EXPECT_EQ(screen->inputCurrentPage->text(), row.pageAfter) << name;
    }
    // After page 1 of 5, show-more brings page 2.
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("CurationPage"), QStringLiteral("1")));
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("CurationPageSize"), QStringLiteral("5")));
    ASSERT_TRUE(user.tap(QStringLiteral("Go")));
    ASSERT_TRUE(waitForPage(*screen));
    screen->ShowMoreRecords();
    ASSERT_TRUE(waitForPage(*screen));
    EXPECT_EQ(cardIds(*screen), newest.mid(5, 6));
}

// The import itself is the app's; here a stand-in per file that fails the
// files without settings, so that the loop's order, pace, stop and report
// are what is tried.
TEST_F(CurationTest, ImportsAFolderInNameOrderTenSecondsApartWithProgressStopAndReport) {
    struct Call {
        QString file;
        double at;
    };
    std::vector<Call> calls;
    SceneRegistry::add(
        UIDiscoverScreen::ADMIN_SCREEN, QStringLiteral("DiscoverScreenAdminOnly.qml"), [&] {
            return new UIDiscoverScreenAdminOnly([&](const QString& file,
                                                     std::function<void(const QString&)> done) {
                calls.push_back({QFileInfo(file).fileName(), engine->time()});
                done(file.endsWith(QStringLiteral(".txt")) ? QStringLiteral("no picture settings")
                                                           : QString());
            });
        });
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* name : {"b.png", "a.png", "c.txt", "B.png", ".hidden"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("inner")));

    ASSERT_NO_FATAL_FAILURE(signInAsAdmin());
    UIDiscoverScreenAdminOnly* screen = openCuration();
    ASSERT_NE(screen, nullptr);
    screen->setImportFolder(folder.path() + QStringLiteral("/missing"));
    ASSERT_TRUE(user.tap(QStringLiteral("Import")));
    EXPECT_TRUE(user.waitFor(QStringLiteral("The folder \"") + folder.path() +
                             QStringLiteral("/missing\" cannot be read. Nothing was imported.")));
    ASSERT_TRUE(user.tap(QStringLiteral("Dismiss")));

    screen->setImportFolder(folder.path());
    appWindow.settle();
    ASSERT_TRUE(user.tap(QStringLiteral("Import")));
    EXPECT_TRUE(user.shows(QStringLiteral("Importing 1 of 4: B.png")));
    engine->advance(FolderImport::SECONDS_BETWEEN_FILES);
    appWindow.settle();
    EXPECT_TRUE(user.shows(QStringLiteral("Importing 2 of 4: a.png")));
    ASSERT_TRUE(user.tap(QStringLiteral("Stop")));
    EXPECT_TRUE(user.shows(QStringLiteral("Stopped. Imported 2 of 4.")));
    engine->advance(3 * FolderImport::SECONDS_BETWEEN_FILES);
    EXPECT_EQ(calls.size(), std::size_t(2));

    // Run to its end: a file whose import failed is named with its reason.
    calls.clear();
    ASSERT_TRUE(user.tap(QStringLiteral("Import")));
    for (int file = 1; file < 4; ++file)
        engine->advance(FolderImport::SECONDS_BETWEEN_FILES);
    appWindow.settle();
    ASSERT_EQ(calls.size(), std::size_t(4));
    QStringList order;
    for (std::size_t n = 0; n < calls.size(); ++n) {
        order.append(calls[n].file);
        if (n > 0) {
            // To the frame (of 1/60 s) that the wait ends on.
            EXPECT_NEAR(calls[n].at - calls[n - 1].at, FolderImport::SECONDS_BETWEEN_FILES, 0.02)
                << calls[n].file.toStdString();
        }
    }
    EXPECT_EQ(order, QStringList({"B.png", "a.png", "b.png", "c.txt"}));
    EXPECT_EQ(screen->folderImport->reportText(),
              QStringLiteral("Imported 3 of 4.\nNot imported:\n• c.txt: no picture settings"));
    EXPECT_TRUE(appWindow.problems(log).isEmpty())
        << appWindow.problems(log).join(u'\n').toStdString();
}

} // namespace
} // namespace Tavelo::Testing
