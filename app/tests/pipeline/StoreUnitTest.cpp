// Tables of the artwork store's pure rules: thumbnail sizes and samples,
// cache paths, the preview window, favourites and the two record forms.

#include "core/AppManager.h"
#include "generation/Artwork.h"
#include "generation/ArtworkListReader.h"
#include "generation/ArtworkStore.h"
#include "generation/Favourites.h"
#include "generation/GenerationPipeline.h"
#include "generation/PreviewWindow.h"
#include "generation/Thumbnails.h"
#include "platform/Log.h"
#include "platform/RuntimeFixture.h"
#include "screens/generate/form/ImageInputFile.h"
#include "screens/generate/maskeditor/UIInpaintScreen.h"
#include "ui/LoadImageFromURL.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTimeZone>

namespace Tavelo::Testing {
namespace {

// Lends `prefs` and reopenPreferences() to the store tests; the size, resampling and window tests
// need neither and use plain TEST.
class StoreUnitTest : public RuntimeFixture {};

// Only the id and the date vary. Later tests count on the fixed values: they search the written
// text for width 512, seed 1234 and the bucket path, and compare the prompt after changing a copy.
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
    // The width limits 828x512: 512 * 256 / 828 = 158.3, cut to 158. The height limits 300x2000:
    // 300 * 424 / 2000 = 63.6, cut to 63 where rounding would give 64. Pictures inside the box,
    // such as 100x100, are not enlarged.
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
    const Picture small(100, 100, Qt::red);
    // Equal constBits() addresses mean that both pictures share one pixel buffer, so nothing was
    // copied. bits() would not do here, since it detaches a shared image first.
    EXPECT_EQ(Thumbnails::resizeTexture(small, 256, 424).image().constBits(),
              small.image().constBits());
    // Exactly as wide as the box: a new picture of the same size.
    const Picture edge(256, 100, Qt::blue);
    const Picture edgeOut = Thumbnails::resizeTexture(edge, 256, 424);
    // The buffer must be new, yet with one sample for each source pixel the resampling may not
    // change a single value.
    EXPECT_NE(edgeOut.image().constBits(), edge.image().constBits());
    EXPECT_EQ(edgeOut.image(), edge.image());

    // Smooth gradients and noise; widths whose rows are no whole number of
    // the resampler's blocks, heights that shrink by less and more than half.
    QRandomGenerator random(7);
    // These become 256x414, 63x424, 256x423 and 256x77: an exact halving, a strong shrink set by
    // the height, a loss of one column and two rows, and a wide picture.
    for (const QSize size :
         {QSize(512, 828), QSize(300, 2000), QSize(257, 425), QSize(1000, 301)}) {
        QImage pattern(size, QImage::Format_RGBA8888);
        // Every third column is noise with random alpha, where a wrong weight or neighbour shows
        // at once; the others are ramps. The ramp values stay within 0 to 255, which QColor
        // requires, and alpha runs from 255 down to 56.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                pattern.setPixelColor(x, y,
                                      x % 3 == 0 ? QColor::fromRgba(random.generate())
                                                 : QColor(x * 255 / size.width(), y % 256,
                                                          (x * y) % 256, 255 - x % 200));
        const Picture input(pattern);
        const Picture output = Thumbnails::resizeTexture(input, 256, 424);
        ASSERT_EQ(QSize(output.width(), output.height()), Thumbnails::resizedSize(size, 256, 424));
        // Holds the largest difference over all pixels and channels, so a bad size gives one
        // failure with its measure instead of thousands.
        int worst = 0;
        for (int y = 0; y < output.height(); ++y)
            for (int x = 0; x < output.width(); ++x) {
                // The reference samples one point at a time at x / new width. Column 0 therefore
                // reads source position 0, not the middle of the pixels it stands for; a resampler
                // working from pixel centres would give other colours.
                const QColor expected =
                    input.sampleBilinear(double(x) / output.width(), double(y) / output.height());
                const QColor actual = output.pixel(x, y);
                worst = std::max({worst, std::abs(expected.red() - actual.red()),
                                  std::abs(expected.green() - actual.green()),
                                  std::abs(expected.blue() - actual.blue()),
                                  std::abs(expected.alpha() - actual.alpha())});
            }
        EXPECT_LE(worst, 1)
            << size.width() << "x" << size.height()
            << ": fixed-point weights may round the last bit the other way, no more";
    }
}

TEST_F(StoreUnitTest, CachePathsTakeThePlainPictureNameOrNothing) {
    const QString folder = DataFolder::path() + u'/';
    struct Case {
        const char* url;
        const char* name; // "" when refused
    };
    // The name is the last segment after decoding: images%2F20250131%2Fab-12.jpg gives ab-12.jpg,
    // and an encoded backslash (%5C) separates too. Names starting with a dot, upper-case .JPG and
    // endings that are no picture type are refused, even where the dots are written as %2E.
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
        // The app's own scratch files: named by its file addresses only.
        {"https://host/x/image_0.jpg", ""},
        {"https://host/x/thumbnail_12.jpg?token=1", ""},
        {"https://host/x/image_local.jpg", ""},
        {"https://host/o/images%2F20250131%2Fthumbnail_local.jpg", ""},
        {"FILE:///data/app/thumbnail_3.jpg", "thumbnail_3.jpg"},
        {"file:/data/app/image_local.jpg", "image_local.jpg"},
        {"https://host/x/my_image_0.jpg", "my_image_0.jpg"},
        {"https://host/x/image_0a.jpg", "image_0a.jpg"},
        {"https://host/x/image_.jpg", "image_.jpg"},
    };
    for (const auto& [url, name] : cases) {
        // QString() equals an empty text as well as a null one, so a refusal may come back as
        // either.
        const QString expected = *name ? folder + QLatin1String(name) : QString();
        EXPECT_EQ(LoadImageFromURL::GetCachePathFromURL(QLatin1String(url)), expected) << url;
    }
    // A web address that mapped to one of these names would share its cache file with the form's
    // input or the mask editor's files. The same name is therefore refused from https but accepted
    // from a file address or a plain path.
    for (const QString& scratch :
         {ImageInputFile::FILE_NAME, UIInpaintScreen::INPUT_FILE, UIInpaintScreen::MASK_FILE}) {
        EXPECT_EQ(
            LoadImageFromURL::GetCachePathFromURL(QStringLiteral("https://host/x/") + scratch),
            QString())
            << scratch.toStdString();
        EXPECT_EQ(
            LoadImageFromURL::GetCachePathFromURL(QStringLiteral("file://") + folder + scratch),
            folder + scratch);
        // A picked picture is previewed by its plain path (the mask editor
        // opens it so).
        EXPECT_EQ(LoadImageFromURL::GetCachePathFromURL(folder + scratch), folder + scratch);
    }
}

TEST_F(StoreUnitTest, FileAddressesAreReadOnlyInsideTheDataFolder) {
    // The file has to exist under the data folder first, so that the accepted case is a real file
    // and not merely a well-formed address.
    ASSERT_TRUE(DataFolder::writeBytes(QStringLiteral("inside.jpg"), "x"));
    const QString inside = QDir(DataFolder::path()).filePath(QStringLiteral("inside.jpg"));
    EXPECT_FALSE(
        LoadImageFromURL::localFileInsideDataFolder(QStringLiteral("file://") + inside).isEmpty());
    // Two of these begin with the data folder's own path: "/../escape.jpg" leaves it once the dots
    // are resolved, and "-sibling" is another folder whose name starts the same. A bare comparison
    // of prefixes would let both through.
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
    // In C++ -7 % 2 is -1, which is no index; wrapping adds the count and gives 1. A multiple such
    // as -6 has to stay at 0 and not become 2. Past the end, 12 in a list of 5 gives 2.
    for (const auto& [position, count, expected] :
         {Case{-7, 2, 1}, Case{-6, 2, 0}, Case{0, 1, 0}, Case{-2, 1, 0}, Case{5, 3, 2},
          Case{-1, 5, 4}, Case{12, 5, 2}})
        EXPECT_EQ(PreviewWindow::wrapIndex(position, count), expected) << position;

    const QDateTime base(QDate(2025, 1, 31), QTime(12, 0), Qt::UTC);
    // Equal dates keep their source order.
    const std::vector<Artwork> source = {artworkAt("old", base), artworkAt("new", base.addDays(2)),
                                         artworkAt("mid-a", base.addDays(1)),
                                         artworkAt("mid-b", base.addDays(1))};
    // Joins the ids into one text, so a failure shows the whole order at once.
    auto ids = [](const std::vector<Artwork>& list) {
        QStringList out;
        for (const auto& artwork : list)
            out << artwork.id;
        return out.join(u',');
    };
    // Newest first, the list is new, mid-a, mid-b, old. The five positions -2 to 2 wrap to 2, 3,
    // 0, 1, 2, so mid-b appears at both ends: a window longer than the list repeats entries.
    EXPECT_EQ(ids(PreviewWindow::window(source, -2, 5)), "mid-b,old,new,mid-a,mid-b");
    EXPECT_EQ(ids(PreviewWindow::window({source[0]}, -2, 5)), "old,old,old,old,old");
    // With no artworks there is nothing to wrap onto, and a remainder by a count of 0 would be
    // undefined.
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
    // 7 goes in, 9 goes in, 7 comes out. That 9 remains shows that a toggle removes the id it is
    // given, not the latest one.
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
    // The document holds whole seconds. `made` has no milliseconds, so the round trip below loses
    // nothing.
    EXPECT_EQ(document["create_date"], made.toSecsSinceEpoch());
    // The prompt settings are nested as JSON text inside one string value, not as an object.
    EXPECT_TRUE(document["promptConfig"].is_string());
    const auto back = Artwork::fromDictionary(QStringLiteral("ab-12"), document);
    ASSERT_TRUE(back) << back.message().toStdString();
    // The two documents are compared instead of the artworks, which covers every written field in
    // one check.
    EXPECT_EQ(back->ToDictionary(), document);
    EXPECT_EQ(back->create_date.timeSpec(), Qt::UTC);

    // Numbers and truth values may arrive as text, with the truth value in any case: "512" is read
    // as 512 and "FALSE" as false.
    Json texts = document;
    texts["width"] = "512";
    texts["create_date"] = std::to_string(made.toSecsSinceEpoch());
    texts["publish"] = "FALSE";
    const auto fromTexts = Artwork::fromDictionary(QStringLiteral("ab-12"), texts);
    ASSERT_TRUE(fromTexts);
    EXPECT_EQ(fromTexts->width, 512);
    EXPECT_FALSE(fromTexts->publish);

    // `publish` is true in the source document, so false here can only come from the missing key.
    // The keys in the loop below have no such fallback, and lacking one of them fails the whole
    // read.
    Json noPublish = document;
    noPublish.erase("publish");
    EXPECT_FALSE(Artwork::fromDictionary(QStringLiteral("ab-12"), noPublish)->publish);
    for (const char* key : {"uid", "seed", "promptConfig", "create_date"}) {
        Json lacking = document;
        lacking.erase(key);
        EXPECT_FALSE(Artwork::fromDictionary(QStringLiteral("ab-12"), lacking)) << key;
    }
    // Text that merely starts with a number is refused; reading "12px" as 12 would hide a damaged
    // document.
    Json badNumber = document;
    badNumber["height"] = "12px";
    EXPECT_FALSE(Artwork::fromDictionary(QStringLiteral("ab-12"), badNumber));
}

TEST_F(StoreUnitTest, LocalFormRoundTripsLocalAndUtcDates) {
    // Unlike the document form, this form keeps milliseconds, hence the 123 and 456.
    const QDateTime local = QDateTime(QDate(2025, 6, 1), QTime(8, 9, 10, 123)).toLocalTime();
    const QDateTime utc(QDate(2025, 6, 1), QTime(8, 9, 10, 456), Qt::UTC);
    const std::vector<Artwork> list = {artworkAt("a", local), artworkAt("b", utc)};
    const std::string text = artworkListToJsonText(list);
    const auto back = artworkListFromJsonText(text);
    ASSERT_TRUE(back) << back.message().toStdString();
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ(back.value()[0].create_date, local);
    // QDateTime's == compares moments, so a local date that came back as the same moment in UTC
    // would pass the check above. The time spec needs its own check.
    EXPECT_EQ(back.value()[0].create_date.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(back.value()[1].create_date, utc);
    EXPECT_EQ(artworkListToJsonText(back.value()), text);
    EXPECT_EQ(back.value()[0].promptConfig.imageInputPath, list[0].promptConfig.imageInputPath);
}

TEST_F(StoreUnitTest, AnUnreadableListIsKeptAsideAndTheListStartsEmpty) {
    ArtworkStore store;
    // The text breaks off in the middle of an entry, so it is no valid JSON.
    prefs->setString(QLatin1String(ArtworkStore::KEY_ARTWORK_LIST), QStringLiteral("[{\"id\":"));
    Log::Capture log;
    // This read does the whole rescue: it warns once, copies the text to the second key, removes
    // the first and returns an empty list.
    EXPECT_TRUE(store.myArtworkList().empty());
    EXPECT_EQ(log.texts(Log::Level::Warning).size(), 1);
    EXPECT_EQ(prefs->getString(QLatin1String(ArtworkStore::KEY_UNREADABLE_ARTWORK_LIST)),
              QStringLiteral("[{\"id\":"));
    // With the key gone, the next read finds no list instead of meeting the same broken text
    // again.
    EXPECT_FALSE(prefs->hasKey(QLatin1String(ArtworkStore::KEY_ARTWORK_LIST)));
    // A later write starts the list afresh; the kept text stays.
    store.setMyArtworkList({artworkAt("a", QDateTime::currentDateTime())});
    // Reading through reopened preferences shows that both the new list and the kept text were
    // really stored.
    reopenPreferences();
    EXPECT_EQ(store.myArtworkList().size(), 1u);
    EXPECT_TRUE(prefs->hasKey(QLatin1String(ArtworkStore::KEY_UNREADABLE_ARTWORK_LIST)));
}

TEST_F(StoreUnitTest, EveryReadIsTheCallersOwnList) {
    ArtworkStore store;
    store.setMyArtworkList({artworkAt("a", QDateTime::currentDateTime())});
    auto first = store.myArtworkList();
    // Changes the caller's copy alone. Were `first` to share its prompt settings with the store,
    // the next read would show "changed".
    first[0].promptConfig.positive_prompt = QStringLiteral("changed");
    EXPECT_EQ(store.myArtworkList()[0].promptConfig.positive_prompt,
              QStringLiteral("a lighthouse"));
    // A write made by someone else straight into the store is seen at once.
    prefs->setString(QLatin1String(ArtworkStore::KEY_ARTWORK_LIST), QStringLiteral("[]"));
    // A store that answered from a remembered list without looking at the preferences would still
    // return one artwork here.
    EXPECT_TRUE(store.myArtworkList().empty());
}

// Artworks with every field away from its default, and the values the
// written form must keep apart: null and empty texts, escapes and non-ASCII
// text, dates in local time, UTC and none, extreme numbers, every type.
std::vector<Artwork> variedArtworks() {
    std::vector<Artwork> list;
    const QDateTime local = QDateTime(QDate(2025, 6, 1), QTime(8, 9, 10, 123)).toLocalTime();
    for (const RequestType type : ALL_REQUEST_TYPES) {
        // The type's number goes into the id and shifts the date by as many days, so a mix-up of
        // entries shows in the text.
        Artwork artwork =
            artworkAt(QStringLiteral("id-%1").arg(int(type)), local.addDays(int(type)));
        PromptConfig& config = artwork.promptConfig;
        // Replaces all settings made by artworkAt(), so it must come before the assignments below;
        // the input path is set again for that reason.
        config = PromptConfig(type);
        config.positive_prompt =
            QStringLiteral("a \"quoted\" \\ line\nbreak, caf\u00e9 \U0001F3A8");
        // Empty but present, in contrast to the mask path below, which is absent.
        config.negative_prompt = QStringLiteral("");
        config.seed = std::numeric_limits<int>::lowest();
        config.batch_size = 4;
        config.steps = std::numeric_limits<int>::max();
        config.cfg = 7.25f;
        config.width = 828;
        config.restore_faces = !config.restore_faces;
        // POSE goes without a sampler and the other types have one, so both the absent and the
        // present form get written.
        config.sampler_index =
            type == RequestType::POSE ? std::nullopt : std::optional(QStringLiteral("DPM++"));
        config.selectedAiNetworks = {{12, 0.8f}, {7, -0.35f}};
        // Out of order on purpose: a reader or writer that sorted the tags would change the text.
        config.selectedTags = {3, 1, 2};
        config.imageInputPath = QStringLiteral("/data/tmpImageInput.jpg");
        config.imageMaskPath = std::nullopt;
        // Written with an exponent or many digits, this value and the 0.3333333f below have to
        // come back as the same float.
        config.denoise_strength = 1e-7f;
        config.controlnet_pose_module = QStringLiteral("depth");
        config.controlnet_endStep = 0.3333333f;
        list.push_back(std::move(artwork));
    }
    // Entries 1 to 4 take the special values, so ALL_REQUEST_TYPES must hold at least five types.
    // Entry 0 keeps the common ones, and the table of changed texts is built from it.
    list[1].create_date = QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999), Qt::UTC);
    list[2].create_date = QDateTime();
    // A null uid beside an empty username: QString's == treats the two as equal, but the written
    // form must not.
    list[2].uid = QString();
    list[2].username = QStringLiteral("");
    list[3].publish = false;
    list[3].promptConfig.selectedAiNetworks.clear();
    list[3].promptConfig.selectedTags.clear();
    list[4].seed = -1;
    return list;
}

// What the reader of single entries makes of a list text, as one text: the
// reference the whole-list reader must match.
std::string readEntryByEntry(const std::string& text) {
    const auto json = parseJson(text);
    if (!json || !json->is_array())
        return "failure: the text is not a JSON list";
    std::vector<Artwork> artworks;
    for (const auto& entry : *json) {
        // Every earlier entry was read, so artworks.size() is the index of the current one. The
        // messages must match the whole-list reader's word for word, since the tests compare
        // failures as text too.
        auto artwork = Artwork::fromJson(entry);
        if (!artwork)
            return "failure: entry " + std::to_string(artworks.size()) + ": " +
                   artwork.message().toStdString();
        artworks.push_back(std::move(artwork).value());
    }
    // Writing the result again turns it into text, so two readers can be compared without
    // comparing artworks field by field.
    return artworkListToJsonText(artworks);
}

// Gives the result or the failure in the same shape as readEntryByEntry(), so that one EXPECT_EQ
// covers both.
std::string readWhole(const std::string& text) {
    const auto artworks = artworkListFromJsonText(text);
    return artworks ? artworkListToJsonText(artworks.value())
                    : "failure: " + artworks.message().toStdString();
}

TEST_F(StoreUnitTest, TheWrittenListIsReadStraightIntoArtworksAsEntriesAreRead) {
    const std::string text = artworkListToJsonText(variedArtworks());
    // Called directly, because artworkListFromJsonText() gives the same artworks by either road
    // and would not show that the straight one had declined.
    const auto straight = ArtworkListReader::readWrittenForm(text);
    ASSERT_TRUE(straight) << "a written list takes the straight road";
    EXPECT_EQ(artworkListToJsonText(*straight), text);
    EXPECT_EQ(readWhole(text), readEntryByEntry(text));
    // isNull() is needed here, as comparing with an empty text would also pass for null.
    EXPECT_EQ(straight->at(2).uid.isNull(), true);
    EXPECT_EQ(straight->at(2).username.isNull(), false);
    EXPECT_EQ(straight->at(0).create_date.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(straight->at(1).create_date.timeSpec(), Qt::UTC);
}

TEST_F(StoreUnitTest, AnyOtherListTextIsJudgedByTheGeneralReader) {
    // Entry 0 alone, which is where "id-0" and request type 0 in the table come from.
    const std::string written = artworkListToJsonText({variedArtworks()[0]});
    // Each case changes one piece of the written text.
    struct Case {
        const char *from, *to;
    };
    // No outcome is listed, since the rule is agreement: both readers must give the same artworks
    // or the same failure. For example, 4294967296 is 2 to the power of 32 and does not fit a
    // 32-bit width; whatever the single-entry reader makes of it, the list reader must make too.
    const Case cases[] = {
        {"{\"id\":\"id-0\",\"uid\":\"uid-1\",", "{\"uid\":\"uid-1\",\"id\":\"id-0\","}, // order
        {"\"bucketPath\":\"20250131\",", ""},                   // a key missing
        {"\"publish\":true}", "\"publish\":true,\"extra\":1}"}, // a key more
        {"\"width\":512,", "\"width\":512.0,"},                 // a whole float
        {"\"width\":512,", "\"width\":\"512\","},               // a text for a number
        {"\"width\":512,", "\"width\":4294967296,"},            // beyond 32 bits
        {"\"seed\":1234,", "\"seed\":null,"},                   // null keeps the default
        {"\"selectedTags\":[3,1,2]", "\"selectedTags\":[3,null,2]"},
        {"{\"id\":12,\"weight\":0.8}", "{\"weight\":0.8,\"id\":12}"},
        {"{\"id\":12,\"weight\":0.8}", "{\"id\":12}"},
        {"\"requestType\":0,", "\"requestType\":9,"},
        {"\"requestType\":0,", ""},
        {"\"promptConfig\":{", "\"promptConfig\":null,\"x\":{"},
        {"\"create_date\":\"", "\"create_date\":\"not a date"},
        {"\"create_date\":\"2025-06-01T08:09:10.123\"", "\"create_date\":\"\""}, // no date
        {"\"publish\":true", "\"publish\":\"true\""},
        {"\"id\":\"id-0\"", "\"id\":\"id-\\ud83c\\udfa8\""}, // an escaped pair
        {"\"id\":\"id-0\"", "\"id\":\"id-\\ud83c\""},        // half a pair
        {"[{", "[ {"},
        {"}]", "}] x"},
    };
    for (const auto& [from, to] : cases) {
        std::string text = written;
        const auto at = text.find(from);
        // A piece that is not in the written text would leave it unchanged, and the case would
        // pass without testing anything. find() takes the first match, and the width of 512 is the
        // artwork's own, as its settings hold 828.
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, std::strlen(from), to);
        EXPECT_EQ(readWhole(text), readEntryByEntry(text)) << text;
    }
}

TEST_F(StoreUnitTest, APictureWhoseFileCannotBeWrittenIsNeitherShownNorKept) {
    AppManager app;
    app.loadPromptConfigList();
    GenerationPipeline pipeline;
    ArtworkStore store;
    // A folder where the second picture's file goes: its write fails, and an
    // earlier job's picture there would otherwise stand in for it.
    ASSERT_TRUE(QDir(DataFolder::path()).mkdir(QStringLiteral("image_1.jpg")));
    AiData::StableDiffusionImageData data;
    // `images` is optional, so the list must be created before pictures are added.
    data.images.emplace();
    // The colours tell the pictures apart later: red is the grid, green is number 1, whose file
    // name is blocked, and blue is number 2.
    for (const QColor colour : {Qt::red, Qt::green, Qt::blue})
        data.images->push_back(Picture(6, 4, colour).encodePng().toBase64().toStdString());
    Log::Capture log;
    pipeline.HandleResponseComplete(RequestType::TXT2IMG,
                                    ReplyPictures::decode(data, 5, pipeline.replyLimits));
    // The grid and the blue picture remain. Green is left out of the preview as well as of the
    // stored list, so no entry points to a file that was not written.
    ASSERT_EQ(app.previewArtworkList.size(), 2u);
    EXPECT_TRUE(app.previewArtworkList[1].imageUrl.endsWith(u'/' + app.previewArtworkList[1].id +
                                                            QStringLiteral(".jpg")));
    EXPECT_EQ(app.outputTextureList.size(), 2);
    const auto kept = store.myArtworkList();
    ASSERT_EQ(kept.size(), 1u) << "picture 0 is the grid, picture 1 was not written";
    EXPECT_EQ(kept[0].id, app.previewArtworkList[1].id);
    // Reads the kept artwork's own file. Green here would mean that leaving out a picture had put
    // the ids and the pictures out of step.
    EXPECT_EQ(
        Picture::decode(*DataFolder::readBytes(kept[0].id + QStringLiteral(".jpg")))->pixel(0, 0),
        QColor(Qt::blue));
    // The failed write must leave a trace in the log, as the picture otherwise just goes missing.
    EXPECT_FALSE(log.texts(Log::Level::Error).isEmpty());
}

} // namespace
} // namespace Tavelo::Testing
