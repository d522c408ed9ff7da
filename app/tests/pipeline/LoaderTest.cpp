// The picture cache behind LoadImageFromURL, against a loopback web server.

#include "pipeline/ScriptedBackEnd.h"
#include "platform/Log.h"
#include "platform/Picture.h"
#include "platform/RuntimeFixture.h"
#include "screens/generate/form/ImageInputFile.h"
#include "ui/LoadImageFromURL.h"
#include "ui/UIPicture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

namespace Tavelo::Testing {
namespace {

class LoaderTest : public RuntimeFixture {
protected:
    LoaderTest()
        : server([this](int, const QByteArray&) { return reply; }) {}

    // The address of a picture on the server, by name.
    QString address(const QString& name) const {
        return server.baseUrl() + QStringLiteral("/download/tok/images%2F20250131%2F") + name +
               QStringLiteral("?alt=media");
    }

    // Loads `url` into a fresh picture and waits until the load is over.
    UIPicture* show(const QString& url, bool lazy = false) {
        auto* loader = new LoadImageFromURL(&owner);
        loader->isLazyLoading = lazy;
        auto* picture = new UIPicture(&owner);
        loader->loadImage(url, picture, true);
        pump([this] { return engine->routineCount() == 0; });
        return picture;
    }

    // Frames and network events until `done`, within 10 s of real time; the
    // clock does not wait for requests other tests may have left behind.
    bool pump(const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 10000) {
            QCoreApplication::processEvents();
            engine->runFrames(1);
        }
        return done();
    }

    QObject owner;
    ScriptedBackEnd::Reply reply{200, Picture(8, 6, Qt::magenta).encodePng()};
    ScriptedBackEnd server;
    Log::Capture log;
};

TEST_F(LoaderTest, ADownloadIsCachedUnderItsNameAndReadFromThereAfterwards) {
    reply.body = Picture(8, 6, Qt::magenta).encodeJpeg(90);
    UIPicture* first = show(address(QStringLiteral("ab-12.jpg")));
    EXPECT_TRUE(first->visible());
    EXPECT_EQ(first->texture().size(), QSize(8, 6));
    const auto cached = DataFolder::readBytes(QStringLiteral("ab-12.jpg"));
    ASSERT_TRUE(cached);
    EXPECT_TRUE(cached->startsWith("\x89PNG")) << "the cache holds PNG whatever the name says";
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(DataFolder::path()).entryList({QStringLiteral("ab-12*")}, QDir::Files).size(),
              1);

    UIPicture* again = show(address(QStringLiteral("ab-12.jpg")));
    EXPECT_EQ(again->texture().size(), QSize(8, 6));
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(log.contains(Log::Level::Info, QStringLiteral("LoadImageFromCacheAsync Image: ") +
                                                   QDir(DataFolder::path()).filePath("ab-12.jpg")));
}

TEST_F(LoaderTest, RefusedNamesAreShownWithoutCachingAndNeverReachOtherFiles) {
    ASSERT_TRUE(DataFolder::writeBytes(QStringLiteral("notes.txt"), "keep me"));
    // The picked input picture: a web address of that name must neither show
    // it nor replace it.
    const QByteArray input = Picture(5, 5, Qt::green).encodeJpeg(90);
    ASSERT_TRUE(DataFolder::writeBytes(ImageInputFile::FILE_NAME, input));
    for (const QString& name : {QStringLiteral("notes.txt"), QStringLiteral("prefs.sqlite"),
                                QStringLiteral("..%2Fescape.png"), ImageInputFile::FILE_NAME,
                                QStringLiteral("inpaint_mask.png")}) {
        UIPicture* picture = show(address(name));
        EXPECT_TRUE(picture->visible()) << name.toStdString();
        EXPECT_EQ(picture->texture().size(), QSize(8, 6)) << name.toStdString();
    }
    EXPECT_EQ(server.requests.size(), 5);
    EXPECT_EQ(*DataFolder::readBytes(QStringLiteral("notes.txt")), QByteArray("keep me"));
    EXPECT_EQ(*DataFolder::readBytes(ImageInputFile::FILE_NAME), input);
    EXPECT_FALSE(DataFolder::exists(QStringLiteral("inpaint_mask.png")));
    EXPECT_FALSE(QFileInfo::exists(DataFolder::path() + QStringLiteral("/../escape.png")));
}

TEST_F(LoaderTest, FailuresHideThePicture) {
    reply = {404, "missing"};
    EXPECT_FALSE(show(address(QStringLiteral("gone.jpg")))->visible());
    EXPECT_FALSE(DataFolder::exists(QStringLiteral("gone.jpg")));
    // A damaged cache file stays and hides the picture.
    ASSERT_TRUE(DataFolder::writeBytes(QStringLiteral("broken.png"), "\x89PNG truncated"));
    EXPECT_FALSE(show(address(QStringLiteral("broken.png")))->visible());
    EXPECT_TRUE(DataFolder::exists(QStringLiteral("broken.png")));
    // Files outside the data folder are never read.
    QTemporaryDir elsewhere;
    const QString outside = QDir(elsewhere.path()).filePath(QStringLiteral("secret.png"));
    ASSERT_TRUE(DataFolder::writeBytes(outside, Picture(4, 4, Qt::red).encodePng()));
    // However the scheme is spelt: the network layer reads all of them.
    for (const QString& scheme :
         {QStringLiteral("file://"), QStringLiteral("FILE://"), QStringLiteral("file:")}) {
        EXPECT_FALSE(show(scheme + outside)->visible()) << scheme.toStdString();
        EXPECT_FALSE(DataFolder::exists(QStringLiteral("secret.png")));
    }
    // Inside it, a file address is its own cache.
    ASSERT_TRUE(DataFolder::writeBytes(QStringLiteral("image_0.jpg"), Picture(5, 5).encodePng()));
    EXPECT_EQ(show(QStringLiteral("file://") + DataFolder::path() + QStringLiteral("/image_0.jpg"))
                  ->texture()
                  .size(),
              QSize(5, 5));
}

TEST_F(LoaderTest, ALazyLoaderOffScreenStartsNoWork) {
    LoadImageFromURL loader;
    UIPicture picture;
    loader.loadImage(address(QStringLiteral("lazy.jpg")), &picture, true);
    engine->runFrames(30);
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_TRUE(picture.texture().isNull());
    EXPECT_FALSE(loader.isVisible);
    // Without lazy loading the waiting routine goes ahead.
    loader.isLazyLoading = false;
    ASSERT_TRUE(pump([&] { return !picture.texture().isNull(); }));
    EXPECT_EQ(server.requests.size(), 1);
}

} // namespace
} // namespace Tavelo::Testing
