/*
 * Sets up feed tests against a running cloud, talking to it over plain HTTP beside the app itself.
 * Start-up must come first: it fills in the users' ids, tokens and picture links, which the
 * artwork helpers then read. Artworks are written straight to the store under the administrator's
 * token, and the app sees them once a feed page is fetched. Opening the feed or signing in drives
 * the app and waits for the result.
 */
#include "screens_discover/FeedFixture.h"

#include "accounts/AuthManager.h"
#include "community/discover/DiscoverScenes.h"
#include "core/UserData.h"
#include "platform/Picture.h"
#include "support/ServerProcess.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <gtest/gtest.h>

namespace Tavelo::Testing {

FeedFixture::FeedFixture() {
    registerDiscoverScenes();
}

// Blocks in a local event loop until the reply finishes. A wrong status is a non-fatal failure, so
// the caller still gets the parsed body, or a null Json when it does not parse. Without any HTTP
// response the status reads as 0 and fails the check.
Json FeedFixture::call(const QByteArray& method, const QString& path, const QByteArray& body,
                       const QByteArray& token, int expectedStatus) {
    QNetworkAccessManager network;
    QNetworkRequest request(cloud->url().resolved(QUrl(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token);
    QNetworkReply* reply = network.sendCustomRequest(request, method, body);
    QEventLoop wait;
    QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    wait.exec();
    const QByteArray text = reply->readAll();
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), expectedStatus)
        << method.toStdString() << ' ' << path.toStdString() << ' ' << text.toStdString();
    reply->deleteLater();
    return parseJson(text.toStdString()).value_or(Json());
}

void FeedFixture::startFeed() {
    ASSERT_NO_FATAL_FAILURE(startUp());
    const QByteArray credentials =
        R"({"email":"curator@example.test","password":"a long pass 42"})";
    call("POST", QStringLiteral("/v1/auth/signUp"), credentials, {}, 201);
    // The grant runs between sign-up and sign-in: it names the account just created, and the later
    // session must already report admin.
    QProcess grant;
    grant.start(ServerProcess::cloudBinary(),
                {QStringLiteral("admin"), QStringLiteral("grant"),
                 QStringLiteral("curator@example.test"), QStringLiteral("--data"),
                 cloudData.filePath(QStringLiteral("data"))});
    // This is also false when the program could not start, so the exit code is read only from a
    // finished run.
    ASSERT_TRUE(grant.waitForFinished(30000));
    ASSERT_EQ(grant.exitCode(), 0) << grant.readAllStandardError().toStdString();
    const Json session = call("POST", QStringLiteral("/v1/auth/signIn"), credentials, {}, 200);
    ASSERT_TRUE(session.value("admin", false));
    admin = {QString::fromStdString(session["uid"].get<std::string>()),
             QStringLiteral("curator"),
             QByteArray::fromStdString(session["idToken"].get<std::string>()),
             {},
             {}};

    // Gives ann hue 120 and bob 260, so their pictures differ. A third user would get 400, beyond
    // the 359 that QColor accepts.
    int shade = 0;
    for (User* user : {&ann, &bob}) {
        const Json guestSession =
            call("POST", QStringLiteral("/v1/auth/signInAnonymously"), "{}", {}, 201);
        user->uid = QString::fromStdString(guestSession["uid"].get<std::string>());
        user->name = user == &ann ? QStringLiteral("ann") : QStringLiteral("bob");
        user->token = QByteArray::fromStdString(guestSession["idToken"].get<std::string>());
        const QColor colour = QColor::fromHsv(120 + 140 * shade++, 150, 210);
        for (const bool thumbnail : {false, true}) {
            const QString path = (thumbnail ? QStringLiteral("thumbnails/feed/t_")
                                            : QStringLiteral("images/feed/")) +
                                 user->uid + QStringLiteral(".jpg");
            const int side = thumbnail ? 256 : 512;
            const Json stored = call("PUT", QStringLiteral("/v1/storage/objects/") + path,
                                     Picture(side, side, colour).encodeJpeg(85), user->token, 200);
            (thumbnail ? user->thumbnailUrl : user->imageUrl) =
                QString::fromStdString(stored.value("downloadUrl", std::string()));
        }
    }
    // The app's own session supplies the uid, so start-up has to be complete here. The empty links
    // make this user's artworks picture-less.
    guest = {app->userData->uid, QStringLiteral("guest"), {}, {}, {}};
}

// Minute 7 gives "feed-07". Two digits is a minimum width, so 100 would give "feed-100".
QString FeedFixture::artworkId(int minute) {
    return QStringLiteral("feed-%1").arg(minute, 2, 10, QLatin1Char('0'));
}

QString FeedFixture::addArtwork(const User& owner, int minute, bool publish,
                                const QStringList& without) {
    const QString id = artworkId(minute);
    PromptConfig config(RequestType::TXT2IMG);
    config.positive_prompt = QStringLiteral("a harbour in fog, ") + id;
    config.width = 512;
    config.height = 512;
    // The minute sets the creation time: 5 means 08:05 UTC, which makes higher minutes newer.
    const Artwork artwork(id, owner.uid, owner.name,
                          QDateTime(QDate(2026, 12, 24), QTime(8, 0), Qt::UTC).addSecs(minute * 60),
                          512, 512, QStringLiteral("feed"), owner.imageUrl, owner.thumbnailUrl,
                          4321 + minute, config, publish);
    Json fields = artwork.ToDictionary();
    // A user without pictures in the storage has artworks without links.
    if (owner.imageUrl.isEmpty()) {
        fields["imageUrl"] = nullptr;
        fields["thumbnailUrl"] = nullptr;
    }
    // Runs after the links are set to null, so a key named here is absent from the document rather
    // than null.
    for (const QString& key : without)
        fields.erase(key.toStdString());
    call("PUT", QStringLiteral("/v1/documents/artworks/") + id,
         QByteArray::fromStdString(Json{{"fields", fields}}.dump()), admin.token, 200);
    return id;
}

// Minutes 0, 1 and 2 go to ann, bob and the guest, and 3 to ann again; a count of 45 gives each of
// them 15.
void FeedFixture::addPublished(int count) {
    const User* owners[] = {&ann, &bob, &guest};
    for (int minute = 0; minute < count; ++minute)
        addArtwork(*owners[minute % 3], minute);
}

// Waits until the app's user data carries the administrator's uid; the null check covers a moment
// without user data.
void FeedFixture::signInAsAdmin() {
    auth->OnEmailLogin(QStringLiteral("curator@example.test"), QStringLiteral("a long pass 42"));
    ASSERT_TRUE(waitFor([&] { return app->userData && app->userData->uid == admin.uid; }));
}

UIDiscoverScreen* FeedFixture::feed() const {
    return qobject_cast<UIDiscoverScreen*>(scenes->controller(AppManager::DISCOVER_SCREEN));
}

// Returns null when the scene has no feed controller or its page does not arrive, so callers check
// the pointer before use.
UIDiscoverScreen* FeedFixture::openFeed() {
    app->SetState(AppManager::State::BROWSING);
    app->LoadScene(AppManager::DISCOVER_SCREEN);
    UIDiscoverScreen* screen = feed();
    EXPECT_NE(screen, nullptr);
    if (!screen || !waitForPage(*screen))
        return nullptr;
    return screen;
}

} // namespace Tavelo::Testing
