/*
 * Uploads and deletes small files as a signed-in guest and checks the link, the callbacks and the
 * log. Results arrive through callbacks while waitFor() runs the app, so the variables they
 * capture by reference have to outlive that wait.
 */
#include "platform/DataFolder.h"
#include "support/ServicesFixture.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace Tavelo::Testing {
namespace {

class CloudStorageManagerTest : public ServicesFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.isRunning());
        bringUp();
        recordAuthEvents();
        ASSERT_TRUE(signInAsGuest());
    }

    // Fetches the link with a plain request outside the app's own modules, which shows that the
    // link works by itself. The local event loop turns the asynchronous request into a blocking
    // call.
    static QByteArray download(const QString& url) {
        QNetworkAccessManager network;
        QNetworkReply* reply = network.get(QNetworkRequest(QUrl(url)));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // The reply is deleted only once control is back in an event loop, so reading it on the
        // next line is still valid.
        reply->deleteLater();
        return reply->readAll();
    }
};

TEST_F(CloudStorageManagerTest, UploadGivesALinkToTheSameBytesAndDeleteRemovesIt) {
    // The byte 0xff never occurs in UTF-8, so a transfer that treated the content as text would
    // change it.
    const QByteArray picture = QByteArray::fromHex("ffd8ffe0") + " not really a jpeg";
    ASSERT_TRUE(DataFolder::writeBytes("upload.jpg", picture));
    // An optional tells "not called yet" from a call with an empty link.
    std::optional<QString> link;
    QStringList failures;
    storage->UploadImage(
        DataFolder::filePath("upload.jpg"), "images/20261223/art-1.jpg",
        [&](const QString& url) { link = url; },
        [&](const QString& error) { failures.append(error); });
    // A failure ends the wait too, and the next check then prints its text instead of a bare
    // timeout.
    ASSERT_TRUE(waitFor([&] { return link || !failures.isEmpty(); }));
    ASSERT_TRUE(link) << failures.join(", ").toStdString();
    EXPECT_TRUE(link->endsWith("art-1.jpg")) << link->toStdString();
    EXPECT_EQ(download(*link), picture);
    EXPECT_TRUE(log.contains(Log::Level::Info, "Image uploaded successfully"));
    EXPECT_TRUE(log.contains(Log::Level::Info, "Download URL: " + *link));

    std::optional<QString> deleted;
    storage->DeleteImage("images/20261223/art-1.jpg", [&](const QString& text) { deleted = text; });
    ASSERT_TRUE(waitFor([&] { return deleted.has_value(); }));
    EXPECT_TRUE(log.contains(Log::Level::Info,
                             "File deleted from images/20261223/art-1.jpg successfully."));

    // Deleting the same name again has to fail, which proves that the first call removed the
    // object. The success callback is left empty.
    storage->DeleteImage("images/20261223/art-1.jpg", {},
                         [&](const QString& error) { failures.append(error); });
    ASSERT_TRUE(waitFor([&] { return !failures.isEmpty(); }));
    EXPECT_TRUE(
        log.contains(Log::Level::Error, "File deleted from images/20261223/art-1.jpg failed."));
}

TEST_F(CloudStorageManagerTest, MissingFileIsAnErrorWithoutCallbacks) {
    bool called = false;
    storage->UploadImage(
        "/no/such/file.jpg", "images/x/y.jpg", [&](const QString&) { called = true; },
        [&](const QString&) { called = true; });
    // No callback is expected, so there is nothing to wait for; a few frames give a stray one the
    // chance to show itself.
    engine->runFrames(5);
    EXPECT_FALSE(called);
    EXPECT_EQ(log.texts(Log::Level::Error), QStringList{"File not found: /no/such/file.jpg"});
}

TEST_F(CloudStorageManagerTest, RefusedObjectNameReachesOnFailure) {
    ASSERT_TRUE(DataFolder::writeBytes("upload.jpg", "bytes"));
    QStringList failures;
    // The local file exists, so the refusal comes from the object name with its backslash and not
    // from a missing file.
    storage->UploadImage(
        DataFolder::filePath("upload.jpg"), "images\\escape.jpg", [](const QString&) {},
        [&](const QString& error) { failures.append(error); });
    ASSERT_TRUE(waitFor([&] { return !failures.isEmpty(); }));
    EXPECT_TRUE(log.texts(Log::Level::Error).first().startsWith("Image upload failed: "));
}

} // namespace
} // namespace Tavelo::Testing
