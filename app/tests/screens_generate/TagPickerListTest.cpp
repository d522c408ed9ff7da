/*
 * Runs TagPickerList::listTags over a fixed seven-tag catalog and compares the returned ids, order
 * included, with those a case expects. The constructor selects two tags before the test body runs;
 * the case supplies filter, search text and sort mode, so another situation needs just another
 * ListCase row.
 */
#include "screens/generate/pickers/TagPickerList.h"

#include "generation/PromptConfig.h"
#include "support/GenerateFixture.h"

namespace Tavelo::Testing {
namespace {

AiData::Tag tag(int id, int typeId, const char* name, const char* typeName) {
    AiData::Tag t;
    t.tag_id = id;
    t.type_id = typeId;
    t.name = QString::fromUtf8(name);
    t.tag_type_name = QString::fromUtf8(typeName);
    return t;
}

// Catalog order; "Place" is the name of two type ids.
const std::vector<AiData::Tag> CATALOG{tag(1, 3, "Smile", "Face"),     tag(2, 1, "Beach", "Place"),
                                       tag(3, 7, "Old town", "Place"), tag(4, 2, "Night", "Time"),
                                       tag(5, 3, "Freckles", "Face"),  tag(6, 2, "dawn", "Time"),
                                       tag(7, 1, "Town hall", "Place")};

struct ListCase {
    const char* name;
    QString filterBy;
    // nullopt means that no search was made; a blank string is a search text and goes to listTags
    // as it is.
    std::optional<QString> search;
    int sortBy;
    std::vector<int> expectedIds;
};

class TagPickerListTest : public RuntimeFixture, public ::testing::WithParamInterface<ListCase> {
protected:
    TagPickerListTest() {
        // Name order may depend on the default locale, so it is fixed here. The setting is
        // process-wide.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Listed against catalog order on purpose: SELECTED_FIRST must still give 4 before 5.
        config.selectedTags = {5, 4}; // Freckles, Night
    }
    PromptConfig config{RequestType::TXT2IMG};
};

TEST_P(TagPickerListTest, FiltersSearchesAndSorts) {
    const ListCase& c = GetParam();
    std::vector<int> ids;
    for (const AiData::Tag& t :
         TagPickerList::listTags(CATALOG, config, c.filterBy, c.search, c.sortBy))
        ids.push_back(t.tag_id);
    EXPECT_EQ(ids, c.expectedIds);
}

using namespace TagPickerList;

// CONTENT_TYPE groups by type name, not id: 2, 3 and 7 stay together as "Place" although their
// type ids are 1, 7 and 1. Searching " town" keeps "Old town" but not "Town hall", which has no
// blank before the word.
INSTANTIATE_TEST_SUITE_P(
    Cases, TagPickerListTest,
    ::testing::Values(
        ListCase{"AllInCatalogOrder", FILTER_ALL, std::nullopt, NAME + 99, {1, 2, 3, 4, 5, 6, 7}},
        ListCase{"SelectedFirstKeepsCatalogOrder",
                 FILTER_ALL,
                 std::nullopt,
                 SELECTED_FIRST,
                 {4, 5, 1, 2, 3, 6, 7}},
        ListCase{"SelectedOnly", FILTER_SELECTED, std::nullopt, NAME, {5, 4}},
        ListCase{"TypeNameOfTwoTypeIds",
                 QStringLiteral("Place"),
                 std::nullopt,
                 SELECTED_FIRST,
                 {2, 3, 7}},
        ListCase{"NoTabChosenYet", QString(), std::nullopt, SELECTED_FIRST, {}},
        ListCase{
            "ByContentTypeStable", FILTER_ALL, std::nullopt, CONTENT_TYPE, {1, 5, 2, 3, 7, 4, 6}},
        ListCase{"ByNameIgnoringCase", FILTER_ALL, std::nullopt, NAME, {2, 6, 5, 4, 3, 1, 7}},
        ListCase{"BlankSearchFiltersNothing",
                 FILTER_ALL,
                 QStringLiteral("   "),
                 SELECTED_FIRST,
                 {4, 5, 1, 2, 3, 6, 7}},
        ListCase{"SearchIgnoresCase", FILTER_ALL, QStringLiteral("TOWN"), NAME, {3, 7}},
        ListCase{"LeadingBlankMustMatch", FILTER_ALL, QStringLiteral(" town"), NAME, {3}}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace Tavelo::Testing
