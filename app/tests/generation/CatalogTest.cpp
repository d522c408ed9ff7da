/*
 * Checks how catalog text becomes records, from single values up to whole lists. The first tests
 * call the conversion functions directly and expect an empty optional for text that does not fit.
 * The CatalogTest cases work on a catalog that the fixture has already filled, look records up in
 * it, then load other texts over it. There a failed conversion shows as an emptied list and an
 * error line, which the tests read through a log capture.
 */
#include "generation/GenerationFixture.h"
#include "platform/Json.h"
#include "platform/Log.h"

#include <QTimeZone>

namespace Tavelo::Testing {
namespace {

using Style = AiData::Style;

// A list converts whole or not at all: one bad part, including the empty part left by a doubled or
// trailing bar, gives nullopt. Names and numbers may be mixed and the order of the text is kept,
// so "ANIME|0" gives ANIME and then REALISTIC, whose number is 0.
TEST(CatalogTextConversions, StyleListsByNameOrNumber) {
    const struct {
        const char* text;
        std::optional<std::vector<Style>> expected;
    } cases[] = {
        {"REALISTIC|ANIME", std::vector{Style::REALISTIC, Style::ANIME}},
        {"1", std::vector{Style::DIGIT_ART}},
        {"ANIME|0", std::vector{Style::ANIME, Style::REALISTIC}},
        {"realistic", std::nullopt}, // names are matched with their case
        {"REALISTIC||ANIME", std::nullopt},
        {"REALISTIC|", std::nullopt},
        {"", std::nullopt},
        {" ANIME", std::nullopt},
        {"3", std::nullopt}, // a number that is no member
        {"-1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(enumListFromText<Style>(c.text), c.expected) << c.text;
}

TEST(CatalogTextConversions, SingleMembersAndIdLists) {
    EXPECT_EQ(enumFromText<AiData::ModelType>("TEXTUAL_INVASTION"),
              AiData::ModelType::TEXTUAL_INVASTION);
    EXPECT_EQ(enumFromText<AiData::ContentType>("5"), AiData::ContentType::OTHERS);
    // The single-member conversion does not split at the bar: a list is refused, not cut to its
    // first name.
    EXPECT_EQ(enumFromText<AiData::ContentRating>("NSFW|SFW"), std::nullopt);

    EXPECT_EQ(idListFromText("4823"), std::vector{4823});
    EXPECT_EQ(idListFromText("4823|5120"), (std::vector{4823, 5120}));
    // The whole text must be digits and bars: "48a3" is not read as 48, and a plus sign is
    // refused. The last value has digits only but is larger than a 32-bit int holds (2147483647),
    // so it must fail rather than wrap.
    for (const char* bad : {"", "48a3", "4823|", "+12", "99999999999"})
        EXPECT_EQ(idListFromText(bad), std::nullopt) << bad;
}

// Text without a zone is read as UTC, and a bare date as midnight. An offset is converted:
// 12:30:00.250 at +02:00 is the instant 10:30:00.250 UTC. A month of 13 is refused, not carried
// into the next year.
TEST(CatalogTextConversions, ReleaseDates) {
    const auto utc = [](int y, int mo, int d, int h = 0, int mi = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc());
    };
    const struct {
        const char* text;
        std::optional<QDateTime> expected;
    } cases[] = {
        {"2023-06-15", utc(2023, 6, 15)},
        {"2023-08-01T12:30:00Z", utc(2023, 8, 1, 12, 30)},
        {"2023-08-01T12:30:00.250+02:00", utc(2023, 8, 1, 10, 30).addMSecs(250)},
        {"2023-08-01 12:30", utc(2023, 8, 1, 12, 30)},
        {"Tue, 01 Aug 2023 12:30:00 +0000", utc(2023, 8, 1, 12, 30)},
        {"15/06/2023", std::nullopt},
        {"2023-13-01", std::nullopt},
        {"soon", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto date = dateFromText(c.text);
        // Presence is compared first, so a date that wrongly fails to parse is reported here, and
        // the guard below keeps an empty optional from being dereferenced.
        EXPECT_EQ(date.has_value(), c.expected.has_value()) << c.text;
        if (date && c.expected) {
            EXPECT_EQ(date->toMSecsSinceEpoch(), c.expected->toMSecsSinceEpoch()) << c.text;
        }
    }
}

using CatalogTest = GenerationTest;

TEST_F(CatalogTest, RecordsAreBuiltFromTheRemoteKeys) {
    ASSERT_EQ(catalog.checkpoints.size(), 2u);
    const auto& photoreal = catalog.checkpoints[0];
    EXPECT_EQ(photoreal.model_name, "photoreal"); // cut at the first "." and not read from data
    EXPECT_EQ(photoreal.model_type, AiData::ModelType::CHECKPOINT);
    EXPECT_EQ(photoreal.styles, (std::vector{Style::REALISTIC, Style::ANIME}));
    EXPECT_EQ(photoreal.model_capabilities,
              (std::vector{AiData::ModelCapbility::PORTRAIT, AiData::ModelCapbility::LANDSCAPE}));
    EXPECT_EQ(photoreal.default_sampler_index, "DPM++ SDE Karras");
    // 6.5 has an exact binary form, so comparing floats with EXPECT_EQ is sound here.
    EXPECT_EQ(photoreal.default_cfg, 6.5f);
    EXPECT_EQ(photoreal.default_ensd, 31337);
    EXPECT_EQ(photoreal.release_date, QDateTime(QDate(2023, 6, 15), QTime(0, 0), QTimeZone::utc()));
    EXPECT_EQ(catalog.checkpoints[1].model_name, "animemix");

    ASSERT_EQ(catalog.additionalNetworks.size(), 4u);
    const auto& pixel = catalog.additionalNetworks[0];
    EXPECT_EQ(pixel.model_type, AiData::ModelType::LORA);
    EXPECT_EQ(pixel.content_type, AiData::ContentType::STYLE);
    EXPECT_EQ(pixel.compatible_checkpoint_ids, (std::vector{4823, 5120}));
    // isNull() is stricter than isEmpty(): it holds for a string that was never set, not for one
    // set to empty text.
    EXPECT_TRUE(pixel.model_name.isNull());
    EXPECT_TRUE(catalog.additionalNetworks[1].trigger_word.isNull());

    ASSERT_EQ(catalog.tags.size(), 4u);
    EXPECT_EQ(catalog.tags[0].name_zh, QString::fromUtf8("微笑"));
    EXPECT_EQ(catalog.surpriseMePrompts,
              QStringList({"a lighthouse in a storm", "a fox reading a book"}));
}

TEST_F(CatalogTest, LookUpsTakeTheFirstExactMatch) {
    EXPECT_EQ(catalog.getCheckpointById(5120)->display_name, "Anime Mix");
    EXPECT_EQ(catalog.getCheckpointById(1), nullptr);
    EXPECT_EQ(catalog.getCheckpointByName("photoreal")->id, 4823);
    EXPECT_EQ(catalog.getCheckpointByName("Photoreal"), nullptr);
    EXPECT_EQ(catalog.getAdditionalNetworkById(103)->display_name, "Moody");
    EXPECT_EQ(catalog.getAdditionalNetworkByName("Moody")->id, 103);
    EXPECT_EQ(catalog.getAdditionalNetworkByName("moody"), nullptr);
    EXPECT_EQ(catalog.getTagById(7)->alias, "on the beach");
    EXPECT_EQ(catalog.getTagById(8), nullptr);
    // The fixture's four tags give three type ids: a repeated type is listed once, and the ids are
    // not sorted.
    EXPECT_EQ(catalog.getTagTypeIds(), (std::vector{3, 1, 2}));
    EXPECT_EQ(catalog.getTagTypeByTypeId(3), "Face"); // the first tag's, not "Faces"
    EXPECT_EQ(catalog.getTagTypeByTypeId(99), "");

    // A second record with id 5120 goes in at the end under another display name; the look-up must
    // still give the earlier one.
    catalog.checkpoints.push_back(catalog.checkpoints[1]);
    catalog.checkpoints.back().display_name = "shadowed";
    EXPECT_EQ(catalog.getCheckpointById(5120)->display_name, "Anime Mix");
}

// The remote configuration a new back end starts with must load whole.
TEST_F(CatalogTest, TheBackEndsSeedConfigurationLoads) {
    const auto seed = seedConfiguration();
    ASSERT_TRUE(seed.is_object());
    // A key absent from the seed becomes an empty string, which loads as an empty list without an
    // error. The checks that the lists are filled are therefore needed beside the one on the error
    // log.
    const auto value = [&](const char* key) { return seed.value(key, std::string()); };
    Log::Capture log;
    catalog.loadFromTexts(value(AiData::KEY_CHECKPOINTS), value(AiData::KEY_ADDITIONAL_NETWORKS),
                          value(AiData::KEY_TAGS), value(AiData::KEY_SUPRISE_ME));
    EXPECT_TRUE(log.texts(Log::Level::Error).isEmpty())
        << log.texts(Log::Level::Error).join("\n").toStdString();
    EXPECT_NE(catalog.getCheckpointById(AiData::DEFAULT_CHECKPOINT_ID), nullptr);
    EXPECT_FALSE(catalog.additionalNetworks.empty());
    EXPECT_FALSE(catalog.tags.empty());
    EXPECT_FALSE(catalog.surpriseMePrompts.isEmpty());
}

// The fixture's catalog already holds records, so loading four empty texts also shows that a load
// replaces what was there. Look-ups of a record then give null, while those of type ids and type
// names give an empty list and an empty string.
TEST_F(CatalogTest, NothingIsFoundBeforeLoading) {
    catalog.loadFromTexts("", "", "", "");
    EXPECT_EQ(catalog.getCheckpointById(AiData::DEFAULT_CHECKPOINT_ID), nullptr);
    EXPECT_EQ(catalog.getAdditionalNetworkByName("Moody"), nullptr);
    EXPECT_TRUE(catalog.getTagTypeIds().empty());
    EXPECT_EQ(catalog.getTagTypeByTypeId(3), "");
    EXPECT_TRUE(catalog.surpriseMePrompts.isEmpty());
}

TEST_F(CatalogTest, BlankValuesGiveEmptyListsWithoutErrors) {
    Log::Capture log;
    // Whitespace alone counts as blank, just as the empty string does, rather than as broken JSON.
    catalog.loadFromTexts("", " \n", "", "");
    EXPECT_TRUE(catalog.checkpoints.empty());
    EXPECT_TRUE(catalog.additionalNetworks.empty());
    EXPECT_TRUE(log.texts(Log::Level::Error).isEmpty());
    EXPECT_TRUE(log.contains(Log::Level::Info, "load tags: 0"));
    EXPECT_TRUE(log.contains(Log::Level::Info, "[]")); // the checkpoint list, written back
}

// A value that is not a JSON array, or one entry that cannot be converted,
// empties that list alone, with an error line, and loading goes on.
TEST_F(CatalogTest, ABadListIsLoggedAndLeftEmpty) {
    const auto checkpoints = readGenerationData("catalog/checkpoints.json");
    const auto networks = readGenerationData("catalog/networks.json");
    const auto tags = readGenerationData("catalog/tags.json");
    // The first entry is valid and the second has "48x3" in its id list. The expected message says
    // "entry 1", so entries are counted from zero, and the valid entry 0 is dropped along with the
    // bad one.
    const std::string badNetwork =
        R"([{"id":1,"model_type_str":"LORA","styles_str":"ANIME","content_rating_str":"SFW",)"
        R"("content_type_str":"STYLE","compatible_checkpoint_ids_str":"4823","release_date_str":)"
        R"("2023-05-01"},{"id":2,"model_type_str":"LORA","styles_str":"ANIME","content_rating_str":)"
        R"("SFW","content_type_str":"STYLE","compatible_checkpoint_ids_str":"48x3",)"
        R"("release_date_str":"2023-05-01"}])";
    // Each case breaks one of the three lists and leaves the other two valid; `errorPart` is the
    // piece of the message that identifies the key or the entry at fault.
    const struct {
        const char* what;
        std::string checkpoints, networks, tags;
        const char* errorPart;
    } cases[] = {
        {"not JSON", "[{\"id\": 1,", networks, tags, "\"ns_game_checkpoints\" is not a JSON array"},
        {"an object", "{\"id\": 1}", networks, tags, "\"ns_game_checkpoints\" is not a JSON array"},
        {"no filename",
         R"([{"id":1,"styles_str":"ANIME","content_rating_str":"SFW","model_capabilities_str":)"
         R"("FANTASY","release_date_str":"2023-05-01"}])",
         networks, tags, "\"filename\" is missing"},
        {"unknown style",
         R"([{"id":1,"filename":"a.ckpt","styles_str":"CUBIST","content_rating_str":"SFW",)"
         R"("model_capabilities_str":"FANTASY","release_date_str":"2023-05-01"}])",
         networks, tags, "\"styles_str\" cannot be converted: \"CUBIST\""},
        {"no date",
         R"([{"id":1,"filename":"a.ckpt","styles_str":"ANIME","content_rating_str":"SFW",)"
         R"("model_capabilities_str":"FANTASY"}])",
         networks, tags, "\"release_date_str\" is missing"},
        {"bad id list", checkpoints, badNetwork, tags,
         "entry 1 of \"ns_game_additional_networks\""},
        {"id as text", checkpoints, networks, R"([{"tag_id":"12"}])", "\"tag_id\" is not"},
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps the error count below from including lines of earlier
        // cases. The catalog itself is reused, so a list emptied by one case must be filled again
        // when a later case passes valid text for it.
        Log::Capture log;
        catalog.loadFromTexts(c.checkpoints, c.networks, c.tags, "[{\"prompt\":\"p\"}]");
        const auto errors = log.texts(Log::Level::Error);
        // Asserted, not just expected, because errors[0] is read next.
        ASSERT_EQ(errors.size(), 1) << c.what;
        EXPECT_TRUE(errors[0].contains(QString::fromUtf8(c.errorPart))) << errors[0].toStdString();
        // Adds three booleans as numbers: a sum of 1 means that one list was emptied and the other
        // two kept their records. The sum does not tell which list it was; the error text checked
        // above points to that.
        const auto emptied = std::size_t(catalog.checkpoints.empty()) +
                             catalog.additionalNetworks.empty() + catalog.tags.empty();
        EXPECT_EQ(emptied, 1u) << c.what;
        EXPECT_EQ(catalog.surpriseMePrompts, QStringList{"p"}) << c.what;
    }
}

} // namespace
} // namespace Tavelo::Testing
