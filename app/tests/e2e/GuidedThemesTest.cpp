// Guided themes from a new user's first screen to the viewer, by taps on
// both routes: a text theme with a model tapped on its style panel, then,
// back on the chooser, the copy-pose theme from a picked photo (the
// gallery's test bridge in place of the desktop file dialog), whose job
// reaches the back end as one picture under the open pose and depth units.

#include "e2e/ViewerRoad.h"
#include "generation/GenerationPipeline.h"
#include "platform/DataFolder.h"
#include "platform/ItemLocator.h"
#include "platform/Picture.h"

namespace Tavelo::Testing {
namespace {

class GuidedThemesTest : public ViewerRoad {
protected:
    // A model card of a strip, tapped on its picture above the name.
    void tapModel(const QString& name) {
        QQuickItem* label = input->find(name);
        ASSERT_NE(label, nullptr) << name.toStdString();
        ASSERT_TRUE(input->scrollIntoView(label));
        const QRectF under = ItemLocator::visibleSceneRect(label);
        input->tapAt(QPointF(under.center().x(), under.top() - under.width() / 2));
    }
    // Next on every panel of the theme, the last one's starting the job.
    void nextThroughPanels() {
        for (int panel = 0; input->shows(QStringLiteral("guidedNext")); ++panel) {
            ASSERT_LT(panel, 6) << "the theme's panels never end";
            ASSERT_TRUE(input->tap(QStringLiteral("guidedNext")));
            window->settle(100);
        }
        ASSERT_TRUE(reaches(AppManager::CREATING_ARTWORK_SCREEN));
    }
    // What the pipeline sent for the job that has just ended.
    static Json sentRecord() {
        const auto text = DataFolder::readText(GenerationPipeline::REQUEST_FILE);
        const auto record = text ? parseJson(text->toStdString()) : std::nullopt;
        EXPECT_TRUE(record);
        return record.value_or(Json::object());
    }
};

TEST_P(GuidedThemesTest, ATextThemeThenCopyAPoseFromAPickedPhoto) {
    ASSERT_NO_FATAL_FAILURE(startAsGuest());
    ASSERT_EQ(screen(), AppManager::GENERATE_SCREEN_GUIDEDMODE);

    // A text theme: a model tapped on the style panel, a prompt, one picture.
    ASSERT_TRUE(input->tap(QStringLiteral("Anime girlfriend")));
    ASSERT_NO_FATAL_FAILURE(tapModel(QStringLiteral("Anime Inkwell")));
    ASSERT_TRUE(input->tap(QStringLiteral("guidedNext")));
    ASSERT_TRUE(input->tap(QStringLiteral("promptField")));
    input->type(QStringLiteral("a girl with a paper umbrella in the rain"));
    ASSERT_TRUE(input->tap(QStringLiteral("guidedNext")));
    ASSERT_TRUE(input->tap(QStringLiteral("Pictures: 1")));
    ASSERT_TRUE(input->tap(QStringLiteral("guidedNext")));
    ASSERT_TRUE(reaches(AppManager::CREATING_ARTWORK_SCREEN));
    ASSERT_NO_FATAL_FAILURE(followJobToViewer());
    ASSERT_EQ(manager()->previewArtworkList.size(), 1u);
    EXPECT_EQ(manager()->previewArtworkList[0].promptConfig.base_model_id, 5207);

    // Back to guided mode, which starts again from the chooser.
    ASSERT_TRUE(input->tap(QStringLiteral("back")));
    ASSERT_TRUE(reaches(AppManager::GENERATE_SCREEN_GUIDEDMODE));
    EXPECT_TRUE(input->waitFor(QStringLiteral("Anime girlfriend")));

    // Copy a pose, from a photo picked in the gallery.
    QTemporaryDir album;
    const QString photo = album.filePath(QStringLiteral("pose.png"));
    ASSERT_TRUE(DataFolder::writeBytes(photo, Picture(72, 120, Qt::darkCyan).encodePng()));
    gallery.file = photo;
    ASSERT_TRUE(input->tap(QStringLiteral("Copy a pose")));
    ASSERT_TRUE(input->tap(QStringLiteral("Add a picture")));
    EXPECT_TRUE(input->waitFor(QStringLiteral("Image Size: 72x120")));
    ASSERT_NO_FATAL_FAILURE(nextThroughPanels());
    ASSERT_NO_FATAL_FAILURE(followJobToViewer());
    // The job's picture (the input picture is not an artwork of the job).
    EXPECT_EQ(viewer()->bigImagePreview->getImagePicture().size(), QSize(72, 120));

    const Json record = sentRecord();
    EXPECT_EQ(record["batch_size"], 1);
    EXPECT_EQ(record["width"], 72);
    EXPECT_EQ(record["height"], 120);
    const Json& units = record["alwayson_scripts"]["controlnet"]["args"];
    ASSERT_EQ(units.size(), 2u) << dumpJson(record["alwayson_scripts"]);
    EXPECT_EQ(units[0]["module"], "openpose");
    EXPECT_EQ(units[1]["module"], "depth_leres++");
}

INSTANTIATE_TEST_SUITE_P(Routes, GuidedThemesTest, ::testing::Values(false, true), routeName);

} // namespace
} // namespace Tavelo::Testing
