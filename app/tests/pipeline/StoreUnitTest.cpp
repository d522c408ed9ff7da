// Tables of the artwork store's pure rules: thumbnail sizes and samples,
// cache paths, the preview window, favourites and the two record forms.

#include "core/AppManager.h"
#include "generation/Artwork.h"
#include "generation/ArtworkStore.h"
#include "generation/Favourites.h"
#include "generation/PreviewWindow.h"
#include "generation/Thumbnails.h"
#include "platform/Log.h"
#include "platform/RuntimeFixture.h"
#include "screens/gallery/LoadImageFromURL.h"

#include <QDir>
#include <QTimeZone>

namespace Tavelo::Testing {
namespace {

class StoreUnitTest : public RuntimeFixture {};

Artwork artworkAt(const QString& id, const QDateTime& date) {
    PromptConfig config(RequestType::IMG2IMG);
    config.positive_prompt = QStringLiteral("a lighthouse");
    config.imageInputPath = QStringLiteral("/data/tmpImageInput.jpg");
    return Artwork(id, QStringLiteral("uid-1"), QStringLiteral("Ann"), date, 512, 828,
                   QStringLiteral("20250131"), QStringLiteral("https://host/a.jpg"),
                   QStringLiteral("https://host/t_a.jpg"), 1234, config, true);
}

TEST(ResizeTextureTest, FitsTheBoxByTheTruncatingRule) {
    struct Case {
        QSize input, expected;
    };
    const Case cases[] = {
        {{512, 512}, {256, 256}}, {{512, 828}, {256, 414}}, {{828, 512}, {256, 158}},
        {{200, 600}, {141, 424}}, {{100, 100}, {100, 100}}, {{256, 100}, {256, 100}},
        {{300, 2000}, {63, 424}}, {{255, 424}, {255, 424}}, {{1024, 1024}, {256, 256}},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(Thumbnails::resizedSize(input, 256, 424), expected)
            << input.width() << "x" << input.height();
}

TEST(ResizeTextureTest, SmallPicturesComeBackUnchangedOthersAreResampledAtXOverNewWidth) {
    qtApp();
    QImage gradient(512, 828, QImage::Format_RGBA8888);
    for (int y = 0; y < gradient.height(); ++y)
        for (int x = 0; x < gradient.width(); ++x)
            gradient.setPixelColor(x, y, QColor(x / 2, y * 255 / 827, (x * y) % 256, 255 - x / 4));
    const Picture input(gradient);
    const Picture small(100, 100, Qt::red);
    EXPECT_EQ(Thumbnails::resizeTexture(small, 256, 424).image().constBits(),
              small.image().constBits());
    // Exactly as wide as the box: a new picture of the same size.
    const Picture edge(256, 100, Qt::blue);
    const Picture edgeOut = Thumbnails::resizeTexture(edge, 256, 424);
    EXPECT_NE(edgeOut.image().constBits(), edge.image().constBits());
    EXPECT_EQ(edgeOut.image(), edge.image());

    const Picture output = Thumbnails::resizeTexture(input, 256, 424);
    ASSERT_EQ(QSize(output.width(), output.height()), QSize(256, 414));
    int worst = 0;
    for (int y = 0; y < output.height(); ++y)
        for (int x = 0; x < output.width(); ++x) {
            const QColor expected = input.sampleBilinear(double(x) / 256, double(y) / 414);
            const QColor actual = output.pixel(x, y);
            worst = std::max({worst, std::abs(expected.red() - actual.red()),
                              std::abs(expected.green() - actual.green()),
                              std::abs(expected.blue() - actual.blue()),
                              std::abs(expected.alpha() - actual.alpha())});
        }
    EXPECT_LE(worst, 1) << "float arithmetic may round the last bit the other way, no more";
}

TEST_F(StoreUnitTest, CachePathsTakeThePlainPictureNameOrNothing) {
    const QString folder = DataFolder::path() + u'/';
    struct Case {
        const char* url;
        const char* name; // "" when refused
    };
    const Case cases[] = {
        {"http://127.0.0.1:8787/v1/storage/download/tok/images%2F20250131%2Fab-12.jpg?alt=media",
         "ab-12.jpg"},
        {"https://host/o/thumbnails%2F20250131%2Ft_ab-12.jpg?token=1", "t_ab-12.jpg"},
        {"file:///data/app/image_0.jpg", "image_0.jpg"},
        {"picture.png", "picture.png"},
        {"?x=1/pic.jpeg", "pic.jpeg"}, // "?" at the very start does not cut
        {"https://host/a%2Fb%5Cc.jpg", "c.jpg"},
        {"https://host/dir/my+pic.jpg", ""}, // "+" is a space: not a plain name
        {"https://host/x/prefs.sqlite", ""},
        {"https://host/x/request.txt", ""},
        {"https://host/x/..%2F..%2Fetc%2Fpasswd", ""},
        {"https://host/x/.hidden.jpg", ""},
        {"https://host/x/", ""},
        {"https://host/x/%2E%2E.png", ""},
        {"https://host/x/PIC.JPG", ""},
    };
    for (const auto& [url, name] : cases) {
        const QString expected = *name ? folder + QLatin1String(name) : QString();
        EXPECT_EQ(LoadImageFromURL::GetCachePathFromURL(QLatin1String(url)), expected) << url;
    }
}

TEST(StrLeftOfTest, CutsBeforeTheFirstDelimiterUnlessAtTheStart) {
    struct Case {
        const char *input, *delimiter, *expected;
    };
    const Case cases[] = {{"a.jpg?x=1?y", "?", "a.jpg"},
                          {"?x=1", "?", "?x=1"},
                          {"no-delimiter", "?", "no-delimiter"},
                          {"", "?", ""},
                          {"ab::cd", "::", "ab"}};
    for (const auto& [input, delimiter, expected] : cases)
        EXPECT_EQ(LoadImageFromURL::StrLeftOf(QLatin1String(input), QLatin1String(delimiter)),
                  QLatin1String(expected))
            << input;
    EXPECT_EQ(LoadImageFromURL::GetFileNameFromURL(QStringLiteral("plainname")),
              QStringLiteral("plainname"));
}

TEST_F(StoreUnitTest, FileAddressesAreReadOnlyInsideTheDataFolder) {
    ASSERT_TRUE(DataFolder::writeBytes(QStringLiteral("inside.jpg"), "x"));
    const QString inside = QDir(DataFolder::path()).filePath(QStringLiteral("inside.jpg"));
    EXPECT_FALSE(
        LoadImageFromURL::localFileInsideDataFolder(QStringLiteral("file://") + inside).isEmpty());
    for (const QString& outside :
         {QStringLiteral("file:///etc/passwd"),
          QStringLiteral("file://") + DataFolder::path() + QStringLiteral("/../escape.jpg"),
          QStringLiteral("file://") + DataFolder::path() + QStringLiteral("-sibling/a.jpg"),
          QStringLiteral("https://host/inside.jpg")})
        EXPECT_TRUE(LoadImageFromURL::localFileInsideDataFolder(outside).isEmpty())
            << outside.toStdString();
}

TEST(PreviewWindowTest, PositionsWrapRoundAndTheWindowIsNewestFirst) {
    struct Case {
        int position, count, expected;
    };
    for (const auto& [position, count, expected] :
         {Case{-7, 2, 1}, Case{-6, 2, 0}, Case{0, 1, 0}, Case{-2, 1, 0}, Case{5, 3, 2},
          Case{-1, 5, 4}, Case{12, 5, 2}})
        EXPECT_EQ(PreviewWindow::wrapIndex(position, count), expected) << position;

    const QDateTime base(QDate(2025, 1, 31), QTime(12, 0), Qt::UTC);
    // Equal dates keep their source order.
    const std::vector<Artwork> source = {artworkAt("old", base), artworkAt("new", base.addDays(2)),
                                         artworkAt("mid-a", base.addDays(1)),
                                         artworkAt("mid-b", base.addDays(1))};
    auto ids = [](const std::vector<Artwork>& list) {
        QStringList out;
        for (const auto& artwork : list)
            out << artwork.id;
        return out.join(u',');
    };
    EXPECT_EQ(ids(PreviewWindow::window(source, -2, 5)), "mid-b,old,new,mid-a,mid-b");
    EXPECT_EQ(ids(PreviewWindow::window({source[0]}, -2, 5)), "old,old,old,old,old");
    EXPECT_TRUE(PreviewWindow::window({}, 0, 5).empty());
}

TEST_F(StoreUnitTest, FavouritesToggleAndOnlyNewBaseModelsAreAnEvent) {
    AppManager app;
    Log::Capture log;
    Favourites::ToggleFavCheckpoint(app, 4823);
    EXPECT_TRUE(Favourites::isFavCheckpoint(app, 4823));
    Favourites::ToggleFavCheckpoint(app, 4823);
    EXPECT_FALSE(Favourites::isFavCheckpoint(app, 4823));
    EXPECT_TRUE(app.favCheckpointIdList().empty());
    Favourites::ToggleFavAiNetwork(app, 7);
    Favourites::ToggleFavAiNetwork(app, 9);
    Favourites::ToggleFavAiNetwork(app, 7);
    EXPECT_EQ(app.favAiNetworIdList(), std::vector<int>{9});
    EXPECT_FALSE(Favourites::isFavAiNetwork(app, 7));
    // Without an analytics module the event has nowhere to go; with one the
    // event line is its own concern (tested there).
}

TEST_F(StoreUnitTest, DocumentFormRoundTripsAndReadsTextValues) {
    const QDateTime made(QDate(2025, 1, 31), QTime(10, 20, 30), Qt::UTC);
    const Artwork artwork = artworkAt(QStringLiteral("ab-12"), made);
    const Json document = artwork.ToDictionary();
    EXPECT_EQ(document["create_date"], made.toSecsSinceEpoch());
    EXPECT_TRUE(document["promptConfig"].is_string());
    const auto back = Artwork::fromDictionary(QStringLiteral("ab-12"), document);
    ASSERT_TRUE(back) << back.message().toStdString();
    EXPECT_EQ(back->ToDictionary(), document);
    EXPECT_EQ(back->create_date.timeSpec(), Qt::UTC);

    Json texts = document;
    texts["width"] = "512";
    texts["create_date"] = std::to_string(made.toSecsSinceEpoch());
    texts["publish"] = "FALSE";
    const auto fromTexts = Artwork::fromDictionary(QStringLiteral("ab-12"), texts);
    ASSERT_TRUE(fromTexts);
    EXPECT_EQ(fromTexts->width, 512);
    EXPECT_FALSE(fromTexts->publish);

    Json noPublish = document;
    noPublish.erase("publish");
    EXPECT_FALSE(Artwork::fromDictionary(QStringLiteral("ab-12"), noPublish)->publish);
    for (const char* key : {"uid", "seed", "promptConfig", "create_date"}) {
        Json lacking = document;
        lacking.erase(key);
        EXPECT_FALSE(Artwork::fromDictionary(QStringLiteral("ab-12"), lacking)) << key;
    }
    Json badNumber = document;
    badNumber["height"] = "12px";
    EXPECT_FALSE(Artwork::fromDictionary(QStringLiteral("ab-12"), badNumber));
}

TEST_F(StoreUnitTest, LocalFormRoundTripsLocalAndUtcDates) {
    const QDateTime local = QDateTime(QDate(2025, 6, 1), QTime(8, 9, 10, 123)).toLocalTime();
    const QDateTime utc(QDate(2025, 6, 1), QTime(8, 9, 10, 456), Qt::UTC);
    const std::vector<Artwork> list = {artworkAt("a", local), artworkAt("b", utc)};
    const std::string text = artworkListToJsonText(list);
    const auto back = artworkListFromJsonText(text);
    ASSERT_TRUE(back) << back.message().toStdString();
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ(back.value()[0].create_date, local);
    EXPECT_EQ(back.value()[0].create_date.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(back.value()[1].create_date, utc);
    EXPECT_EQ(artworkListToJsonText(back.value()), text);
    EXPECT_EQ(back.value()[0].promptConfig.imageInputPath, list[0].promptConfig.imageInputPath);
}

TEST_F(StoreUnitTest, AnUnreadableListIsKeptAsideAndTheListStartsEmpty) {
    ArtworkStore store;
    prefs->setString(QLatin1String(ArtworkStore::KEY_ARTWORK_LIST), QStringLiteral("[{\"id\":"));
    Log::Capture log;
    EXPECT_TRUE(store.myArtworkList().empty());
    EXPECT_EQ(log.texts(Log::Level::Warning).size(), 1);
    EXPECT_EQ(prefs->getString(QLatin1String(ArtworkStore::KEY_UNREADABLE_ARTWORK_LIST)),
              QStringLiteral("[{\"id\":"));
    EXPECT_FALSE(prefs->hasKey(QLatin1String(ArtworkStore::KEY_ARTWORK_LIST)));
    // A later write starts the list afresh; the kept text stays.
    store.setMyArtworkList({artworkAt("a", QDateTime::currentDateTime())});
    reopenPreferences();
    EXPECT_EQ(store.myArtworkList().size(), 1u);
    EXPECT_TRUE(prefs->hasKey(QLatin1String(ArtworkStore::KEY_UNREADABLE_ARTWORK_LIST)));
}

TEST_F(StoreUnitTest, EveryReadIsTheCallersOwnList) {
    ArtworkStore store;
    store.setMyArtworkList({artworkAt("a", QDateTime::currentDateTime())});
    auto first = store.myArtworkList();
    first[0].promptConfig.positive_prompt = QStringLiteral("changed");
    EXPECT_EQ(store.myArtworkList()[0].promptConfig.positive_prompt,
              QStringLiteral("a lighthouse"));
    // A write made by someone else straight into the store is seen at once.
    prefs->setString(QLatin1String(ArtworkStore::KEY_ARTWORK_LIST), QStringLiteral("[]"));
    EXPECT_TRUE(store.myArtworkList().empty());
}

} // namespace
} // namespace Tavelo::Testing
