/*
 * Sets up the My Art gallery on the modules and servers of PipelineFixture, and gives tests ways
 * to fill it, open it and read what it shows. Artworks come in by two paths: written straight into
 * the data folder and the app's list, or sent through the store with real uploads. startUp() must
 * have run first, since the helpers use the app, the store and the cloud it brings up. Opening the
 * gallery then waits on the engine until the page has settled, after which the cards can be read.
 */
#include "support/GalleryFixture.h"

#include "core/UserData.h"
#include "platform/Guid.h"
#include "platform/Picture.h"
#include "platform/SceneRegistry.h"
#include "platform/WebRequest.h"
#include "screens/gallery/ArtworkScenes.h"
#include "screens/gallery/MyArtScenes.h"
#include "ui/UINotificationLauncher.h"

#include <QDir>

namespace Tavelo::Testing {

namespace {

// Square, portrait and landscape, in turn.
QSize shapeOf(int n) {
    // The remainder picks the shape, so n = 4 gives index 1, the 512 × 828 portrait.
    static const QSize shapes[] = {{512, 512}, {512, 828}, {828, 512}};
    return shapes[n % 3];
}

} // namespace

GalleryFixture::GalleryFixture() {
    registerArtworkScenes();
    registerMyArtScenes();
    for (const QString& name :
         {AppManager::GENERATE_SCREEN_TXT2IMG, AppManager::GENERATE_SCREEN_GUIDEDMODE,
          AppManager::LOGIN_SCREEN, AppManager::DISCOVER_SCREEN})
        SceneRegistry::add(name, QString(), [] { return new QObject; });
}

// Runs before the PipelineFixture destructor deletes the modules, so the gallery is left and
// pending deletions are carried out while the modules still exist. The analytics manager goes
// after that; its QPointer is null when startUp() never made it, and deleting null does nothing.
GalleryFixture::~GalleryFixture() {
    scenes->loadScene(AppManager::LOGIN_SCREEN);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete analytics;
}

void GalleryFixture::startUp() {
    // A failed ASSERT inside startServers() only returns from that function; the wrapper ends
    // startUp() as well, so no module is made for a server that is not there.
    ASSERT_NO_FATAL_FAILURE(startServers(false));
    analytics = new AnalyticsManager;
    ASSERT_NO_FATAL_FAILURE(bringUp());
}

Artwork GalleryFixture::uploadedArtwork(const QString& id, int minute, int width, int height) {
    const QDir data(DataFolder::path());
    // The hue makes neighbouring artworks easy to tell apart: minute 10 gives 370 % 360 = 10,
    // minute 11 gives 47.
    const QColor colour = QColor::fromHsv(minute * 37 % 360, 150, 210);
    DataFolder::writeBytes(data.filePath(id + QStringLiteral(".jpg")),
                           Picture(width, height, colour).encodeJpeg(90));
    DataFolder::writeBytes(data.filePath(QStringLiteral("t_") + id + QStringLiteral(".jpg")),
                           Picture(width / 2, height / 2, colour).encodeJpeg(80));
    // Nothing is uploaded here: the addresses name the running cloud, but the pictures exist just
    // as local files. The coded slashes (%2F) keep folder, bucket and file name in one path
    // segment, whose decoded end, such as art-00.jpg or t_art-00.jpg, matches the local name.
    const QString bucket = QStringLiteral("20261224");
    const QString storage = cloud->url().toString() + QStringLiteral("/v1/storage/download/");
    PromptConfig config(RequestType::TXT2IMG);
    config.positive_prompt = QStringLiteral("a lighthouse at dusk, ") + id;
    config.width = width;
    config.height = height;
    // Without a signed-in user the artwork gets an empty user id. The time is 08:00 UTC plus
    // `minute`, so 90 gives 09:30; the bucket stays the same even when the minutes run past
    // midnight.
    return Artwork(id, app->userData ? app->userData->uid : QString(), QStringLiteral("guest"),
                   QDateTime(QDate(2026, 12, 24), QTime(8, 0), Qt::UTC).addSecs(minute * 60), width,
                   height, bucket,
                   storage + QStringLiteral("images%2F") + bucket + QStringLiteral("%2F") + id +
                       QStringLiteral(".jpg?token=t"),
                   storage + QStringLiteral("thumbnails%2F") + bucket + QStringLiteral("%2Ft_") +
                       id + QStringLiteral(".jpg?token=t"),
                   1234, config, false);
}

std::vector<Artwork> GalleryFixture::storeArtworks(int count) {
    std::vector<Artwork> list;
    for (int n = 0; n < count; ++n) {
        const QSize shape = shapeOf(n);
        // The number is padded to two digits (7 gives "art-07"), so ids sort by age up to 99. It
        // also serves as the minute, which makes each artwork one minute newer than the one
        // before.
        list.push_back(uploadedArtwork(QStringLiteral("art-%1").arg(n, 2, 10, QLatin1Char('0')), n,
                                       shape.width(), shape.height()));
    }
    app->setMyArtworkList(list);
    return list;
}

QString GalleryFixture::addThroughStore(int width, int height) {
    const QDir data(DataFolder::path());
    // The file names are fixed, so a second call overwrites these pictures; waiting for the
    // uploads below lets this artwork's transfers end before that can happen.
    const QString image = data.filePath(QStringLiteral("image_1.jpg"));
    const QString thumbnail = data.filePath(QStringLiteral("thumbnail_1.jpg"));
    EXPECT_TRUE(DataFolder::writeBytes(image, Picture(width, height, Qt::darkCyan).encodeJpeg(90)));
    EXPECT_TRUE(
        DataFolder::writeBytes(thumbnail, Picture(width / 2, height / 2, Qt::cyan).encodeJpeg(50)));
    const QString id = newGuid();
    store->AddMyArtwork(id, QStringLiteral("file://") + image,
                        QStringLiteral("file://") + thumbnail, width, height, 7,
                        *app->getPromptConfig(RequestType::TXT2IMG), false);
    EXPECT_TRUE(waitForUploads());
    return id;
}

// Null when the scene has no controller or one of another type.
UIMyArtScreen* GalleryFixture::gallery() const {
    return qobject_cast<UIMyArtScreen*>(scenes->controller(AppManager::MY_ART_SCREEN));
}

UIMyArtScreen* GalleryFixture::openGallery(bool cloudUp) {
    app->SetState(AppManager::State::BROWSING);
    app->LoadScene(AppManager::MY_ART_SCREEN);
    UIMyArtScreen* screen = gallery();
    EXPECT_NE(screen, nullptr);
    // EXPECT_NE lets the function go on, so null is checked again here. A page that does not
    // settle in time records no failure of its own; the caller sees it by the null result.
    if (!screen || !waitForPage(*screen))
        return nullptr;
    // With the cloud down the counts would not arrive, and waiting for them would use up the limit
    // and fail the test.
    if (cloudUp) {
        EXPECT_TRUE(waitFor([&] { return likeCountsShown(*screen); }));
    }
    return screen;
}

bool GalleryFixture::waitForPage(UIMyArtScreen& screen) {
    return waitFor([&] { return screen.gridSettled() && !screen.isLoadingData; });
}

bool GalleryFixture::waitForThumbnails(UIMyArtScreen& screen) {
    return waitFor([&] {
        const auto cards = screen.cards();
        // True at once for a screen without cards, so wait for the page before relying on this.
        return std::none_of(cards.begin(), cards.end(),
                            [](const CardDiscover* card) { return card->loading(); });
    });
}

bool GalleryFixture::likeCountsShown(const UIMyArtScreen& screen) const {
    const auto cards = screen.cards();
    // An empty page counts as shown, which lets openGallery() finish on a gallery without
    // artworks.
    return std::all_of(cards.begin(), cards.end(),
                       [](const CardDiscover* card) { return card->likeCount().has_value(); });
}

QStringList GalleryFixture::cardIds(const UIMyArtScreen& screen) {
    QStringList ids;
    for (const CardDiscover* card : screen.cards())
        ids.append(card->artwork.id);
    return ids;
}

QStringList GalleryFixture::notificationTitles(const UIMyArtScreen& screen) const {
    QStringList titles;
    for (QObject* shown : screen.uiNotifications->launcher()->shown())
        titles.append(qobject_cast<UINotification*>(shown)->title);
    return titles;
}

bool GalleryFixture::opens(const QString& url) {
    WebRequest request = WebRequest::getPicture(QUrl(url));
    EXPECT_TRUE(waitFor([&] { return request.isDone(); }));
    // A refused request is done too, so a dead link gives false without failing the test; a
    // request that never ends does fail it.
    return request.result() == WebRequest::Result::Success;
}

// Speaks to the cloud directly, so the app's own guest stays signed in and this session's token
// does not enter tokensSeen. A failed ASSERT returns from this function alone; a caller that must
// stop needs ASSERT_NO_FATAL_FAILURE around the call.
void GalleryFixture::likeAsAnotherUser(const QString& artworkId) {
    const QUrl base = cloud->url();
    WebRequest signIn =
        WebRequest::post(base.resolved(QUrl(QStringLiteral("/v1/auth/signInAnonymously"))), "{}",
                         {{"Content-Type", "application/json"}});
    ASSERT_TRUE(waitFor([&] { return signIn.isDone(); }));
    const auto session = parseJson(signIn.text().toStdString());
    ASSERT_TRUE(session && session->contains("idToken")) << signIn.text().toStdString();
    const std::string token = (*session)["idToken"].get<std::string>();
    const std::string uid = (*session)["uid"].get<std::string>();
    const Json like = {{"fields", {{"userId", uid}, {"artworkId", artworkId.toStdString()}}}};
    WebRequest add =
        WebRequest::post(base.resolved(QUrl(QStringLiteral("/v1/documents/likes"))),
                         QByteArray::fromStdString(like.dump()),
                         {{"Content-Type", "application/json"},
                          {"Authorization", QByteArray::fromStdString("Bearer " + token)}});
    ASSERT_TRUE(waitFor([&] { return add.isDone(); }));
    // 201 means the like document was created; with another code the answer's text goes into the
    // failure message.
    ASSERT_EQ(add.responseCode(), 201) << add.text().toStdString();
}

} // namespace Tavelo::Testing
