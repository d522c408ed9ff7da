// Importing picture files as published artworks with the settings they
// carry, read back by the real diffusion-preview on the self-hosted route and
// through tavelo-cloud's relay on the hosted one.

#include "generation/PictureSettings.h"
#include "generation/PictureSettingsReader.h"
#include "platform/ServerAddresses.h"
#include "support/PipelineFixture.h"

#include <QDir>
#include <QProcess>
#include <QTcpServer>

namespace Tavelo::Testing {
namespace {

// Imports files as a signed-in administrator. startOn has to come first, since painting a picture
// needs the diffusion server's address and importing needs the account.
class ImportTest : public PipelineFixture {
protected:
    // The address is set through a static function and outlives the fixture, so it is replaced
    // here to keep the next test from inheriting this one's server.
    ~ImportTest() override { ServerAddresses::setDiffusionServer(QString()); }

    // The servers on that route and an administrator signed in: publishing
    // is theirs alone.
    void startOn(bool selfHosted) {
        ASSERT_NO_FATAL_FAILURE(startServers(selfHosted));
        // The address is known once the servers run, and it is in place before the modules come
        // up.
        ServerAddresses::setDiffusionServer(diffusion->url().authority());
        ASSERT_NO_FATAL_FAILURE(bringUp(QUrl(), false));
        const QString email = QStringLiteral("curator@example.test");
        const QString password = QStringLiteral("a long pass 42");
        AuthManager::onRegisterSuccess.subscribe([this](const UserData&) { registered = true; });
        auth->OnEmailRegister(QStringLiteral("curator"), email, password, password);
        ASSERT_TRUE(waitFor([this] { return registered; }));
        // Registering may already have signed the user in; logging in is for the case where it has
        // not.
        if (!app->userData)
            auth->OnEmailLogin(email, password);
        ASSERT_TRUE(waitFor([this] { return app->userData != nullptr; }));
        // The right is granted from the command line on the same data folder the cloud server
        // uses. The account is named by its email, so it has to be registered by then.
        QProcess grant;
        grant.start(ServerProcess::cloudBinary(),
                    {QStringLiteral("admin"), QStringLiteral("grant"), email,
                     QStringLiteral("--data"), cloudData.filePath(QStringLiteral("data"))});
        ASSERT_TRUE(grant.waitForFinished(30000));
        ASSERT_EQ(grant.exitCode(), 0) << grant.readAllStandardError().toStdString();
    }

    // A picture diffusion-preview painted, saved outside the data folder as
    // a gallery would hand it over.
    QString paintedPicture(const QString& name) {
        // expectPublishedWithItsSettings compares against these same values, so the two must
        // change together. The line break and the comma have to survive being written into the
        // picture's text and read back.
        const Json job = {{"prompt", "a red kite\nover the sea"},
                          {"negative_prompt", "fog, rain"},
                          {"steps", 12},
                          {"sampler_name", "Euler a"},
                          {"cfg_scale", 6.5},
                          {"seed", 4242},
                          {"width", 64},
                          {"height", 48}};
        // Asks the diffusion server directly instead of going through the pipeline, so painting
        // adds no artwork and the import accounts for the single one expected later.
        auto request = WebRequest::post(
            QUrl(diffusion->url().toString() + QStringLiteral("/sdapi/v1/txt2img")),
            QByteArray::fromStdString(dumpJson(job)), {{"Content-Type", "application/json"}});
        EXPECT_TRUE(waitFor([&] { return request.isDone(); }));
        const auto reply = parseJson(request.bytes().toStdString());
        const auto bytes =
            QByteArray::fromBase64(QByteArray::fromStdString(reply->at("images")[0]));
        const QString path = QDir(pictures.path()).filePath(name);
        EXPECT_TRUE(DataFolder::writeBytes(path, bytes));
        return path;
    }

    // Imports `file` and waits for its end; the failure text, empty when
    // imported.
    std::optional<QString> import(const QString& file) {
        // Has three outcomes: no value if the import did not end in time, an empty text if it
        // succeeded, and otherwise the reason it failed.
        std::optional<QString> outcome;
        app->HandleLocalFile(file, [&](const QString& failure) { outcome = failure; });
        EXPECT_TRUE(waitFor([&] { return outcome.has_value(); }));
        return outcome;
    }

    void expectPublishedWithItsSettings(bool selfHosted) {
        ASSERT_NO_FATAL_FAILURE(startOn(selfHosted));
        const QString file = paintedPicture(QStringLiteral("kite.png"));

        // A missing value is not equal to an empty QString, so an import that did not end fails
        // here too.
        EXPECT_EQ(import(file), QString());
        ASSERT_TRUE(waitForUploads());
        const auto artworks = app->myArtworkList();
        ASSERT_EQ(artworks.size(), 1u);
        const Artwork& artwork = artworks[0];
        EXPECT_TRUE(artwork.publish);
        EXPECT_EQ(QSize(artwork.width, artwork.height), QSize(64, 48));
        EXPECT_EQ(artwork.seed, 4242);
        const PromptConfig& config = artwork.promptConfig;
        EXPECT_EQ(config.requestType, RequestType::TXT2IMG);
        EXPECT_EQ(config.positive_prompt, QStringLiteral("a red kite\nover the sea"));
        EXPECT_EQ(config.negative_prompt, QStringLiteral("fog, rain"));
        EXPECT_EQ(config.steps, 12);
        EXPECT_EQ(config.sampler_index, QStringLiteral("Euler a"));
        // 6.5 has an exact float form, so comparing for equality is sound.
        EXPECT_EQ(config.cfg, 6.5f);
        EXPECT_EQ(config.seed, 4242);
        // The imported file's bytes are the artwork's own picture.
        EXPECT_EQ(DataFolder::readBytes(artwork.id + QStringLiteral(".jpg")),
                  DataFolder::readBytes(file));
        EXPECT_TRUE(log.texts(Log::Level::Info).contains(QStringLiteral("steps= 12")));
        // Its document, written once the uploads are done, is published.
        std::vector<CloudDocument> published;
        // The document may not exist at the first attempt, so each round starts a new fetch and
        // waits for it, until one returns something.
        ASSERT_TRUE(waitFor([&] {
            auto feed = documents->FetchArtworkByUid(app->userData->uid, false, true, 0, 20);
            waitFor([feed] { return feed.isCompleted(); });
            published = feed.result();
            return !published.empty();
        }));
        EXPECT_EQ(published[0].id, artwork.id);
        if (!selfHosted)
            expectNoToken();
    }

    // Removes itself and its files when the fixture goes.
    QTemporaryDir pictures;
    bool registered = false;
};

TEST_F(ImportTest, APaintedPictureIsPublishedWithItsSettingsSelfHosted) {
    expectPublishedWithItsSettings(true);
}

TEST_F(ImportTest, APaintedPictureIsPublishedWithItsSettingsThroughTheBackEnd) {
    expectPublishedWithItsSettings(false);
}

TEST_F(ImportTest, BadPicturesAndServersFailWithAReasonAndImportNothing) {
    ASSERT_NO_FATAL_FAILURE(startOn(true));
    const QString painted = paintedPicture(QStringLiteral("kite.png"));
    const auto file = [&](const char* name, const QByteArray& bytes) {
        const QString path = QDir(pictures.path()).filePath(QLatin1String(name));
        EXPECT_TRUE(DataFolder::writeBytes(path, bytes));
        return path;
    };
    const QByteArray bytes = *DataFolder::readBytes(painted);
    const QString plain = file("plain.jpg", Picture(32, 32, Qt::blue).encodeJpeg());
    // The first half keeps the PNG's beginning, so the file is still recognised as a picture but
    // its data ends too early.
    const QString cut = file("cut.png", bytes.left(bytes.size() / 2));
    // The complete PNG with zeros after it exceeds the limit by just the PNG's own size. That
    // excess vanishes in rounding, which is why the expected message gives 20 MiB both as the size
    // and as the maximum.
    const QString huge =
        file("huge.png", bytes + QByteArray(ArtworkStore::MAX_IMPORT_FILE_BYTES, 0));
    struct Case {
        const char* what;
        QString file;
        QString failure;
    } cases[] = {
        {"a picture without settings", plain, PictureSettingsReader::NO_SETTINGS},
        {"a file cut short", cut, QStringLiteral("The picture is a damaged picture")},
        {"a huge file", huge,
         QStringLiteral("The picture file is 20 MiB; at most 20 MiB can be imported")},
        {"no file", QStringLiteral("/nonexistent/x.png"),
         QStringLiteral("The file cannot be opened: No such file or directory")},
    };
    // Compares beginnings, so a message may go on with further detail. An import that succeeded
    // would give an empty text and fail the comparison.
    for (const auto& c : cases) {
        const auto failure = import(c.file);
        ASSERT_TRUE(failure) << c.what;
        EXPECT_TRUE(failure->startsWith(c.failure)) << c.what << ": " << failure->toStdString();
    }

    // The diffusion server is down: nobody listens on its address.
    QTcpServer closed;
    // Listening for a moment yields a port that was free, and closing it again makes connections
    // fail. The port has to be read before close(), after which the server no longer reports it.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    ServerAddresses::setDiffusionServer(QStringLiteral("127.0.0.1:%1").arg(closed.serverPort()));
    closed.close();
    // This picture is intact and carries settings, so the failure can come from the server alone.
    const auto down = import(painted);
    ASSERT_TRUE(down);
    EXPECT_TRUE(down->startsWith(QStringLiteral("The server could not read the picture's "
                                                "settings: ")))
        << down->toStdString();
    EXPECT_TRUE(DataFolder::exists(GenerationPipeline::ERROR_FILE));
    EXPECT_FALSE(app->server_error_msg.isEmpty());

    // A reply that is not JSON, or no picture's settings.
    for (const char* reply : {"<html>busy</html>", "{\"detail\": \"x\"}", "{\"info\": \"\"}"}) {
        // Hands the replies straight to the handler without a server: one that is not JSON, one
        // without the info field and one whose info is empty. Each must return a reason.
        const QString failure = store->HandlePngInfoResponse(painted, reply, QStringLiteral("id"),
                                                             QString(), QString(), 64, 48);
        EXPECT_FALSE(failure.isEmpty()) << reply;
    }
    // Gives work still under way a few frames to finish, so that an artwork added late would be
    // noticed too.
    engine->runFrames(5);
    EXPECT_TRUE(app->myArtworkList().empty());
}

} // namespace
} // namespace Tavelo::Testing
