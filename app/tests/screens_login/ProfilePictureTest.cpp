/*
 * Starts ImageUserProfile once for a user without a picture and once with a local PNG, and checks
 * whether the UIPicture gets a texture. The user data is set before Start() in both rounds.
 */
#include "accounts/ImageUserProfile.h"
#include "core/AppManager.h"
#include "core/UserData.h"
#include "platform/RuntimeFixture.h"
#include "ui/UIPicture.h"

#include <QDir>
#include <QImage>

namespace Tavelo::Testing {
namespace {

class ProfilePictureTest : public RuntimeFixture {
protected:
    AppManager app;
};

TEST_F(ProfilePictureTest, ShowsTheUsersPictureOnlyWhenTheProfileHasOne) {
    QImage face(32, 24, QImage::Format_RGB32);
    face.fill(Qt::magenta);
    const QString file = QDir(dataDir.path()).filePath("face.png");
    ASSERT_TRUE(face.save(file));
    for (const QString& profileUrl : {QString(), QUrl::fromLocalFile(file).toString()}) {
        SCOPED_TRACE(profileUrl.toStdString());
        app.userData = std::make_shared<UserData>("uid-1", LOGIN_PROVIDER::EMAIL, "Ana",
                                                  "ana@example.org", profileUrl);
        UIPicture picture;
        ImageUserProfile profile(&picture);
        profile.Start();
        // Without an address the wait is expected to run out, so it is kept to 0.5; with one it
        // ends as soon as the texture is there, and 5 is only the upper limit.
        const bool shown = engine->runUntil([&] { return !picture.texture().isNull(); },
                                            profileUrl.isNull() ? 0.5 : 5);
        EXPECT_EQ(shown, !profileUrl.isNull());
        if (shown) {
            EXPECT_EQ(picture.texture().size(), QSize(32, 24));
        }
    }
}

} // namespace
} // namespace Tavelo::Testing
