// A picture sent on from the viewer is the input of its mode for as long as
// the mode keeps it: later jobs write their own results, never over it.

#include "platform/DataFolder.h"
#include "screens/gallery/PopupSendTo.h"
#include "screens_viewer/ViewerFixture.h"

#include <QUrl>

namespace Tavelo::Testing {
namespace {

using Button = PopupSendTo::ButtonType;

class SentPictureTest : public ViewerFixture {
protected:
    void SetUp() override { startUp(true); }

    // A finished text-to-image job of that seed; its result in the viewer.
    UIEditArtworkScreen* runJob(int seed) {
        PromptConfig& job = config(RequestType::TXT2IMG);
        job.seed = seed;
        job.width = 64;
        job.height = 64;
        pipeline->GenerateImage(RequestType::TXT2IMG);
        EXPECT_TRUE(waitForJobEnd());
        EXPECT_EQ(app->state(), AppManager::State::EDITING_IMAGE)
            << app->server_error_msg.toStdString();
        return openViewer(app->previewArtworkList, 0);
    }

    void sendTo(UIEditArtworkScreen& screen, Button button) {
        screen.buttonSendTo->click();
        const QList<PopupSendTo*> dialogs = screen.findChildren<PopupSendTo*>();
        ASSERT_FALSE(dialogs.isEmpty());
        engine->runFrames(1); // the dialog binds its buttons when it starts
        const std::map<Button, UIButton*> buttons{{Button::UpScale, dialogs.last()->buttonUpScale},
                                                  {Button::Img2Img, dialogs.last()->buttonImg2Img},
                                                  {Button::Pose, dialogs.last()->buttonPose}};
        buttons.at(button)->click();
    }

    static QByteArray bytesAt(const QString& path) {
        return DataFolder::readBytes(path).value_or(QByteArray("missing: ") + path.toUtf8());
    }
};

TEST_F(SentPictureTest, EveryModesInputStaysTheSentPictureThroughLaterJobs) {
    UIEditArtworkScreen* screen = runJob(1111);
    ASSERT_NE(screen, nullptr);
    const Artwork sent = app->previewArtworkList.at(0);
    const QByteArray sentBytes = bytesAt(QUrl(sent.imageUrl).toLocalFile());
    ASSERT_FALSE(sentBytes.startsWith("missing"));
    const std::vector<std::pair<Button, RequestType>> modes{
        {Button::Img2Img, RequestType::IMG2IMG},
        {Button::Pose, RequestType::POSE},
        {Button::UpScale, RequestType::UPSCALE}};
    for (const auto& [button, type] : modes) {
        ASSERT_NO_FATAL_FAILURE(sendTo(*screen, button));
        ASSERT_TRUE(app->getPromptConfig(type)->imageInputPath.has_value());
        screen = openViewer({sent}, 0);
    }

    for (const int seed : {2222, 3333})
        ASSERT_NE(runJob(seed), nullptr);
    ASSERT_NE(bytesAt(QUrl(app->previewArtworkList.at(0).imageUrl).toLocalFile()), sentBytes);

    for (const auto& [button, type] : modes)
        EXPECT_EQ(bytesAt(*app->getPromptConfig(type)->imageInputPath), sentBytes)
            << requestTypeName(type).toStdString();
    // The first job's entry, as the viewer showed it, still shows its picture.
    EXPECT_EQ(bytesAt(QUrl(sent.imageUrl).toLocalFile()), sentBytes);
}

} // namespace
} // namespace Tavelo::Testing
