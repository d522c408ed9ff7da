// What the form shows is what the job uses. The negative prompt and the seed
// as a user sets them in the advanced settings reach the job the text screen
// sends, and a random seed comes back as the number the server drew, which the
// viewer's settings dialog can fix for the next job. A guided text theme sends
// the model its strip rings and leaves the text screen as the user left it.

#include "e2e/AppInWindow.h"

#include <QQuickItem>
#include <algorithm>

namespace Tavelo::Testing {
namespace {

using State = AppManager::State;

class FormToJobTest : public AppInWindow {
protected:
    void generateToViewer() {
        ASSERT_TRUE(input->tap(QStringLiteral("Generate")));
        ASSERT_TRUE(reaches(AppManager::CREATING_ARTWORK_SCREEN));
        ASSERT_TRUE(runPaced([this] { return manager()->state() != State::CREATING_IMAGE; }, 120));
        ASSERT_EQ(manager()->state(), State::EDITING_IMAGE)
            << manager()->server_error_msg.toStdString();
        ASSERT_TRUE(reaches(AppManager::EDIT_ARTWORK_SCREEN));
        ASSERT_TRUE(showFirstPicture());
    }
    // A guest on the text screen with `prompt` typed and the advanced
    // settings open.
    void writePrompt(const QString& prompt) {
        ASSERT_NO_FATAL_FAILURE(startApp(false));
        ASSERT_NO_FATAL_FAILURE(signInAsGuest());
        ASSERT_TRUE(input->tap(QStringLiteral("Text")));
        ASSERT_TRUE(reaches(AppManager::GENERATE_SCREEN_TXT2IMG));
        ASSERT_TRUE(input->tap(QStringLiteral("promptField")));
        input->type(prompt);
        ASSERT_TRUE(input->tap(QStringLiteral("Advanced settings")));
    }
    // The record the last job sent (its "request.txt").
    Json sentJob() {
        const auto text = DataFolder::readText(GenerationPipeline::REQUEST_FILE);
        const auto record = text ? parseJson(text->toStdString()) : std::nullopt;
        EXPECT_TRUE(record);
        return record.value_or(Json::object());
    }
    QString fieldText(const QString& key) {
        QQuickItem* field = input->find(key);
        return field ? field->property("text").toString() : QString();
    }
};

TEST_F(FormToJobTest, NegativePromptAndSeedReachTheJobAndADrawnSeedCanBeFixedFromTheViewer) {
    ASSERT_NO_FATAL_FAILURE(writePrompt(QStringLiteral("a harbour in fog")));
    ASSERT_TRUE(input->tap(QStringLiteral("Pictures: 1")));
    ASSERT_TRUE(input->tap(QStringLiteral("Negative prompt")));
    input->type(QStringLiteral("boats"));

    // Fixing the seed shows a number to keep; that number is the job's.
    EXPECT_FALSE(input->shows(QStringLiteral("Seed number")));
    ASSERT_TRUE(input->tap(QStringLiteral("Seed: Fixed")));
    ASSERT_TRUE(input->waitFor(QStringLiteral("Seed number")));
    bool isNumber = false;
    const int fixed = fieldText(QStringLiteral("Seed number")).toInt(&isNumber);
    ASSERT_TRUE(isNumber);
    ASSERT_GE(fixed, 0);
    EXPECT_EQ(window->look(QStringLiteral("txt2img_negative_prompt_and_fixed_seed"), log),
              QStringList());
    ASSERT_NO_FATAL_FAILURE(generateToViewer());
    const Json record = sentJob();
    EXPECT_EQ(record["seed"], fixed);
    EXPECT_TRUE(record["negative_prompt"].get<std::string>().starts_with("boats, "))
        << dumpJson(record["negative_prompt"]);
    EXPECT_EQ(manager()->previewArtworkList.at(0).seed, fixed);

    // Random again: the record asks for any seed, the picture keeps the drawn one.
    ASSERT_TRUE(input->tap(QStringLiteral("back")));
    ASSERT_TRUE(reaches(AppManager::GENERATE_SCREEN_TXT2IMG));
    // A finger's scroll down to the settings.
    input->drag({200, 700}, {200, 300});
    if (!input->shows(QStringLiteral("Seed: Random"))) {
        ASSERT_TRUE(input->tap(QStringLiteral("Advanced settings")));
    }
    EXPECT_EQ(fieldText(QStringLiteral("Negative prompt")), QStringLiteral("boats"));
    ASSERT_TRUE(input->tap(QStringLiteral("Seed: Random")));
    ASSERT_NO_FATAL_FAILURE(generateToViewer());
    EXPECT_EQ(sentJob()["seed"], -1);
    const int drawn = manager()->previewArtworkList.at(0).seed;
    EXPECT_GE(drawn, 0);

    // "Use this seed" in the picture's settings fixes it for the next job.
    ASSERT_TRUE(input->tap(QStringLiteral("Info")));
    ASSERT_TRUE(input->waitFor(QStringLiteral("Text to image")));
    EXPECT_FALSE(input->shows(QStringLiteral("TXT2IMG")));
    EXPECT_EQ(window->look(QStringLiteral("viewer_info_modes_and_use_this_seed"), log),
              QStringList());
    ASSERT_TRUE(input->tap(QStringLiteral("Use this seed")));
    EXPECT_TRUE(input->waitFor(QStringLiteral("Seed fixed")));
    EXPECT_EQ(manager()->getPromptConfig(RequestType::TXT2IMG)->seed, drawn);
}

TEST_F(FormToJobTest, AGuidedTextThemeSendsItsRingedModelAndLeavesTheTextScreenAlone) {
    ASSERT_NO_FATAL_FAILURE(writePrompt(QStringLiteral("my own lighthouse")));
    // Done with the prompt: the next field takes the focus.
    ASSERT_TRUE(input->tap(QStringLiteral("Negative prompt")));

    // The anime theme's strip leaves out the text screen's photo model.
    ASSERT_TRUE(input->tap(QStringLiteral("Guided")));
    ASSERT_TRUE(reaches(AppManager::GENERATE_SCREEN_GUIDEDMODE));
    const PromptConfig before = *manager()->getPromptConfig(RequestType::TXT2IMG);
    ASSERT_EQ(before.positive_prompt, QStringLiteral("my own lighthouse"));
    ASSERT_TRUE(input->tap(QStringLiteral("Anime girlfriend")));
    ASSERT_TRUE(input->tap(QStringLiteral("guidedNext")));
    ASSERT_TRUE(input->tap(QStringLiteral("promptField")));
    input->type(QStringLiteral("a girl under cherry trees"));
    ASSERT_TRUE(input->tap(QStringLiteral("guidedNext")));
    ASSERT_TRUE(input->tap(QStringLiteral("guidedNext")));
    ASSERT_TRUE(reaches(AppManager::CREATING_ARTWORK_SCREEN));
    ASSERT_TRUE(runPaced([this] { return manager()->state() != State::CREATING_IMAGE; }, 120));
    const Json record = sentJob();
    const std::string model = record["override_settings"]["sd_model_checkpoint"];
    const AiData::AiModelCheckpoint* sent = nullptr;
    for (const auto& checkpoint : AiData::Instance().checkpoints)
        if (checkpoint.filename.toStdString() == model)
            sent = &checkpoint;
    ASSERT_NE(sent, nullptr) << model;
    // The theme's strip shows anime and digital-art models only.
    EXPECT_NE(sent->id, before.base_model_id);
    EXPECT_TRUE(std::any_of(sent->styles.begin(), sent->styles.end(), [](AiData::Style style) {
        return style == AiData::Style::ANIME || style == AiData::Style::DIGIT_ART;
    })) << model;
    EXPECT_NE(record["prompt"].get<std::string>().find("a girl under cherry trees"),
              std::string::npos);

    // The text screen's own prompt, shape and model, live and stored.
    for (const PromptConfig& after : {*manager()->getPromptConfig(RequestType::TXT2IMG),
                                      PromptConfig::load(RequestType::TXT2IMG)}) {
        EXPECT_EQ(after.positive_prompt, before.positive_prompt);
        EXPECT_EQ(after.base_model_id, before.base_model_id);
        EXPECT_EQ(after.width, before.width);
        EXPECT_EQ(after.height, before.height);
    }
}

} // namespace
} // namespace Tavelo::Testing
