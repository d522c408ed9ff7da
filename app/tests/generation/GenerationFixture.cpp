/*
 * Finds the test data, compares texts with golden files and gives a generation test its own
 * folder, store and catalog. The paths start from the folder compiled in as MUREVA_TEST_DATA.
 * SetUp fills the shared catalog from the fixtures, and TearDown loads it with empty texts again,
 * since the instance outlives the test.
 */
#include "generation/GenerationFixture.h"

#include "platform/DataFolder.h"
#include "platform/Json.h"

#include <QFile>

namespace Tavelo::Testing {

QString generationDataPath(const QString& relativePath) {
    return QStringLiteral(MUREVA_TEST_DATA "/generation/") + relativePath;
}

std::string readGenerationData(const QString& relativePath) {
    QFile file(generationDataPath(relativePath));
    if (!file.open(QIODevice::ReadOnly)) {
        // The failure is recorded without stopping the test, which goes on with an empty text.
        ADD_FAILURE() << "missing test data " << relativePath.toStdString();
        return {};
    }
    return file.readAll().toStdString();
}

Json seedConfiguration() {
    QFile file(QStringLiteral(MUREVA_TEST_DATA "/../../../cloud/data/seed-config.json"));
    // No failure is recorded here; callers have to check for null themselves.
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    return parseJson(file.readAll().toStdString()).value_or(Json());
}

void expectMatchesGolden(const std::string& actual, const QString& goldenName) {
    const auto path = generationDataPath(QStringLiteral("golden/") + goldenName);
    if (qEnvironmentVariableIntValue("MUREVA_UPDATE_GOLDEN") == 1) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The line break added here is stripped again before comparing, so it never counts as a
        // difference.
        file.write(QByteArray::fromStdString(actual + "\n"));
        return;
    }
    auto expected = readGenerationData(QStringLiteral("golden/") + goldenName);
    while (!expected.empty() && expected.back() == '\n')
        expected.pop_back();
    if (actual == expected)
        return;
    const auto expectedJson = parseJson(expected);
    const auto actualJson = parseJson(actual);
    std::string patch = "(not JSON)";
    // A patch needs both sides parsed; otherwise the placeholder stays.
    if (expectedJson && actualJson)
        patch = Json::diff(*expectedJson, *actualJson).dump(2);
    ADD_FAILURE() << "differs from golden/" << goldenName.toStdString() << "\nchanges:\n"
                  << patch << "\nexpected:\n"
                  << expected << "\nactual:\n"
                  << actual;
}

void GenerationTest::SetUp() {
    ASSERT_TRUE(folder.isValid());
    DataFolder::setPath(folder.path());
    store = std::make_unique<PreferenceStore>(folder.path());
    catalog.loadFromTexts(readGenerationData(QStringLiteral("catalog/checkpoints.json")),
                          readGenerationData(QStringLiteral("catalog/networks.json")),
                          readGenerationData(QStringLiteral("catalog/tags.json")),
                          readGenerationData(QStringLiteral("catalog/suprise_me.json")));
}

void GenerationTest::TearDown() {
    // The store goes first, while its temporary folder still exists.
    store.reset();
    catalog.loadFromTexts("", "", "", "");
}

} // namespace Tavelo::Testing
