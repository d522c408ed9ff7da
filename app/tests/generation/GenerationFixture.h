#pragma once

#include "generation/AiData.h"
#include "platform/Json.h"
#include "platform/PreferenceStore.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace Tavelo::Testing {

// The bytes of a file under tests/data/generation.
std::string readGenerationData(const QString& relativePath);
QString generationDataPath(const QString& relativePath);

// The remote configuration a new back end starts with (cloud/data), or null.
Json seedConfiguration();

// Compares a JSON text with a golden file byte for byte; on a difference the
// failure lists the differing members (as a JSON patch) and both texts.
// MUREVA_UPDATE_GOLDEN=1 rewrites the golden file instead.
void expectMatchesGolden(const std::string& actual, const QString& goldenName);

// A fresh preference store and data folder in a temporary folder, and the
// catalog loaded from the fixtures in tests/data/generation/catalog.
class GenerationTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QTemporaryDir folder;
    std::unique_ptr<PreferenceStore> store;
    AiData& catalog = AiData::Instance();
};

} // namespace Tavelo::Testing
