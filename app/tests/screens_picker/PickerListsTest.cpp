/*
 * Checks which checkpoints and networks the picker offers and in which order, without opening a
 * popup. The fixture's constructor fills one small catalog, a selection and a set of favourites;
 * each test calls functions of AiNetworkLists and compares the labels or ids that come back. Two
 * overloads of idsOf turn popup lists and strips into plain id vectors. The expected ids follow
 * from that one catalog, so changing a record there affects rows in several tests.
 */
#include "screens/generate/pickers/AiNetworkLists.h"
#include "screens_picker/PickerFixture.h"

#include <QLocale>

namespace Tavelo::Testing {
namespace {

using Style = AiData::Style;
using ContentType = AiData::ContentType;
// Stands for the closing More card, which a strip holds as a null pointer. No record here has a
// negative id.
constexpr int MORE = -1;

template <typename Record>
std::vector<int> idsOf(const std::vector<const Record*>& list) {
    std::vector<int> ids;
    for (const Record* record : list)
        ids.push_back(record->id);
    return ids;
}

std::vector<int> idsOf(const std::vector<AiModelPtr>& strip) {
    std::vector<int> ids;
    for (const auto& model : strip)
        ids.push_back(model ? model->id : MORE);
    return ids;
}

// Ties everywhere, so that every sort shows it is stable; names whose code
// point order differs from the English collation ("beta" < "Charlie").
class PickerListsTest : public PickerTest {
protected:
    // The default locale holds for the whole process, so the destructor sets it to C for tests
    // that run later. English collation sorts the networks as 2, 1, 3, 4; code point order would
    // put Charlie before beta and give 2, 3, 1, 4.
    PickerListsTest() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        addNetwork(
            {1, QStringLiteral("beta"), 5, ContentType::CLOTHING, QStringLiteral("2023-03-01")});
        addNetwork(
            {2, QStringLiteral("Alpha"), 9, ContentType::POSE, QStringLiteral("2023-01-01")});
        addNetwork(
            {3, QStringLiteral("Charlie"), 5, ContentType::CLOTHING, QStringLiteral("2023-05-01")});
        addNetwork(
            {4, QStringLiteral("delta"), 1, ContentType::STYLE, QStringLiteral("2023-05-01")});
        addCheckpoint(
            {10, QStringLiteral("Real"), 3, {Style::REALISTIC}, QStringLiteral("2023-02-01")});
        addCheckpoint({11,
                       QStringLiteral("toon"),
                       8,
                       {Style::ANIME, Style::DIGIT_ART},
                       QStringLiteral("2023-04-01")});
        addCheckpoint(
            {12, QStringLiteral("Art"), 8, {Style::DIGIT_ART}, QStringLiteral("2023-01-01")});
        // Selected in this order: 4, 2, 1.
        config().selectedAiNetworks = {{4, 0.5f}, {2, 0.9f}, {1, 0.5f}};
        config().base_model_id = 11;
    }
    ~PickerListsTest() override { QLocale::setDefault(QLocale::c()); }

    // Checkpoint ids first, then network ids. The networks are stored as 3, 1 but expected back as
    // 1, 3, because their tie on likes falls to catalog order.
    const AiNetworkLists::Favourites favourites{{12}, {3, 1}};
};

TEST_F(PickerListsTest, DropdownEntriesFollowTheEnumerationsInWords) {
    EXPECT_EQ(AiNetworkLists::filterOptions(true),
              QStringList({"All", "Selected", "Favourite", "Realistic", "Digital art", "Anime"}));
    EXPECT_EQ(AiNetworkLists::filterOptions(false),
              QStringList({"All", "Selected", "Favourite", "Character", "Clothing", "Pose", "Scene",
                           "Style", "Other"}));
    // The same sort index differs between the tables: 1 is Name for checkpoints, which have no
    // weight, and Weight for networks.
    EXPECT_EQ(AiNetworkLists::sortOptions(true), QStringList({"Popular", "Name", "Release Date"}));
    EXPECT_EQ(AiNetworkLists::sortOptions(false),
              QStringList({"Popular", "Weight", "Name", "Release Date"}));
}

TEST_F(PickerListsTest, NetworkPopupFiltersAndSortsStably) {
    // Three fixed entries come before the content types, so clothing, type 1, is filter 4. In the
    // weight row 2 leads with 0.9, while 1 and 4 tie at 0.5 and come out in catalog order although
    // 4 was selected before 1.
    const struct {
        int filter, sort;
        std::vector<int> ids;
    } cases[] = {
        {0, 0, {2, 1, 3, 4}},  // likes, the tie 1/3 in catalog order
        {0, 1, {2, 1, 4, 3}},  // weight, unselected last, the tie 1/4 in catalog order
        {0, 2, {2, 1, 3, 4}},  // Alpha, beta, Charlie, delta
        {0, 3, {3, 4, 1, 2}},  // newest first
        {1, 1, {2, 1, 4}},     // the selection, heaviest first
        {2, 0, {1, 3}},        // favourites
        {4, 0, {1, 3}},        // clothing
        {7, 0, {4}},           // style
        {8, 0, {}},            // others: nothing
        {99, 0, {2, 1, 3, 4}}, // an unknown filter shows everything
        {-1, 0, {2, 1, 3, 4}},
        {0, 4, {1, 2, 3, 4}}, // an unknown sort keeps catalog order
        {0, -1, {1, 2, 3, 4}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            idsOf(AiNetworkLists::popupNetworks(catalog, config(), favourites, c.filter, c.sort)),
            c.ids)
            << "filter " << c.filter << ", sort " << c.sort;
}

TEST_F(PickerListsTest, CheckpointPopupFiltersAndSortsStably) {
    // Records 11 and 12 tie at 8 likes and keep catalog order. Filter 6 and sort 3 lie one past
    // the end of their tables, so they show everything and leave catalog order.
    const struct {
        int filter, sort;
        std::vector<int> ids;
    } cases[] = {
        {0, 0, {11, 12, 10}}, {0, 1, {12, 10, 11}}, {0, 2, {11, 10, 12}}, {1, 0, {11}},
        {2, 0, {12}},         {3, 0, {10}},         {4, 0, {11, 12}},     {5, 0, {11}},
        {6, 0, {11, 12, 10}}, {0, 3, {10, 11, 12}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(AiNetworkLists::popupCheckpoints(catalog, config(), favourites, c.filter,
                                                         c.sort)),
                  c.ids)
            << "filter " << c.filter << ", sort " << c.sort;
}

TEST_F(PickerListsTest, HomeStripShowsTheChoiceHeaviestFirstThenMore) {
    // Equal weights keep the order of selection here, so 4 comes before 1, unlike in the popup.
    // The limit leaves out the More card: with 2 the strip has three entries.
    EXPECT_EQ(idsOf(AiNetworkLists::homeStrip(catalog, config(), false, 10)),
              (std::vector<int>{2, 4, 1, MORE}));
    EXPECT_EQ(idsOf(AiNetworkLists::homeStrip(catalog, config(), false, 2)),
              (std::vector<int>{2, 4, MORE}));
    EXPECT_EQ(idsOf(AiNetworkLists::homeStrip(catalog, config(), true, 10)),
              (std::vector<int>{11, MORE}));
    // A checkpoint or network the catalog no longer has shows no card.
    config().base_model_id = 999;
    config().selectedAiNetworks.insert(config().selectedAiNetworks.begin(), {77, 2.0f});
    EXPECT_EQ(idsOf(AiNetworkLists::homeStrip(catalog, config(), true, 10)),
              std::vector<int>{MORE});
    EXPECT_EQ(idsOf(AiNetworkLists::homeStrip(catalog, config(), false, 10)),
              (std::vector<int>{2, 4, 1, MORE}));
}

TEST_F(PickerListsTest, GuidedStripSuggestsByStyleAndContentType) {
    // An empty style list offers every checkpoint, but an empty content type list offers no
    // network. The third row matches 11 and 12 and is cut to one entry, so 12 is gone before it
    // could move to the front. In the fourth row the selected 1 and 4 precede 3, although 3 has
    // more likes than 4.
    const struct {
        bool isCheckpoint;
        int baseModel;
        int maxLen;
        std::vector<Style> styles;
        std::vector<ContentType> types;
        std::vector<int> ids;
    } cases[] = {
        {true, 12, 10, {Style::DIGIT_ART}, {}, {12, 11, MORE}}, // the choice first
        {true, 11, 10, {}, {}, {11, 10, 12, MORE}},             // no filter: all
        {true, 12, 1, {Style::DIGIT_ART}, {}, {11, MORE}},      // cut before the choice moves
        {false, 11, 10, {}, {ContentType::CLOTHING, ContentType::STYLE}, {1, 4, 3, MORE}},
        {false, 11, 10, {}, {}, {MORE}},
    };
    for (const auto& c : cases) {
        config().base_model_id = c.baseModel;
        EXPECT_EQ(idsOf(AiNetworkLists::guidedStrip(catalog, config(), c.isCheckpoint, c.maxLen,
                                                    c.styles, c.types)),
                  c.ids);
    }
}

} // namespace
} // namespace Tavelo::Testing
