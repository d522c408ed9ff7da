/*
 * Drives the app by taps from guest sign-in through a text-to-image job to the viewer, in that
 * order: each step assumes the screen the one before it reached. While frames run, ID tokens
 * gather in a set that expectNoTokenLogged() later searches the log for.
 */
#include "e2e/ViewerRoad.h"

#include "accounts/AuthManager.h"
#include "screens/preview/UIEditArtworkImagePreview.h"

namespace Tavelo::Testing {

void ViewerRoad::startAsGuest() {
    ASSERT_NO_FATAL_FAILURE(startApp(selfHosted()));
    ASSERT_NO_FATAL_FAILURE(signInAsGuest());
    AuthManager* auth = AuthManager::instance();
    ASSERT_NE(auth, nullptr);
    // Read on frames rather than once, so a token replaced during the run is kept too; the set
    // drops repeats.
    engine->onFrame(auth, [this, auth] {
        if (const auto token = auth->idToken())
            idTokens.insert(*token);
    });
}

void ViewerRoad::generateFromText(const QString& prompt, const QString& pictures) {
    ASSERT_TRUE(input->tap(QStringLiteral("Text")));
    ASSERT_TRUE(reaches(AppManager::GENERATE_SCREEN_TXT2IMG));
    ASSERT_TRUE(input->tap(QStringLiteral("promptField")));
    input->type(prompt);
    ASSERT_TRUE(input->tap(QStringLiteral("Advanced settings")));
    ASSERT_TRUE(input->tap(QStringLiteral("Pictures: ") + pictures));
    ASSERT_TRUE(input->tap(QStringLiteral("Generate")));
    ASSERT_TRUE(reaches(AppManager::CREATING_ARTWORK_SCREEN));
}

void ViewerRoad::followJobToViewer() {
    ASSERT_TRUE(runPaced([this] { return screen() == AppManager::EDIT_ARTWORK_SCREEN; }, 120))
        << manager()->server_error_msg.toStdString();
    ASSERT_TRUE(reaches(AppManager::EDIT_ARTWORK_SCREEN));
    // The screen can be reached before its pictures have arrived, so this wait comes last.
    ASSERT_TRUE(waitFor([this] { return viewerReady(); }));
}

UIEditArtworkScreen* ViewerRoad::viewer() const {
    // Null when there is no such controller or it has another type; viewerReady() takes that as
    // not ready yet.
    return qobject_cast<UIEditArtworkScreen*>(scenes->controller(AppManager::EDIT_ARTWORK_SCREEN));
}

bool ViewerRoad::viewerReady() const {
    const UIEditArtworkScreen* shown = viewer();
    if (!shown || !shown->likedArtworkKnown() || shown->bigImagePreview->getImagePicture().isNull())
        return false;
    // Previews not shown are passed over, or an unused one without a picture would hold up the
    // wait.
    for (const UIEditArtworkImagePreview* preview : shown->smallImagePreviewList)
        if (preview->shown() && preview->getImagePicture().isNull())
            return false;
    return true;
}

void ViewerRoad::expectNoTokenLogged() const {
    // With no token collected, the search below would pass without checking anything.
    ASSERT_FALSE(idTokens.isEmpty());
    for (const Log::Line& line : log.lines()) {
        EXPECT_FALSE(line.text.contains(QLatin1String("Bearer")) ||
                     line.text.contains(QLatin1String("Authorization")))
            << line.text.left(300).toStdString();
        for (const QString& token : idTokens)
            EXPECT_FALSE(line.text.contains(token)) << line.text.left(300).toStdString();
    }
}

std::string routeName(const ::testing::TestParamInfo<bool>& route) {
    return route.param ? "SelfHosted" : "Hosted";
}

} // namespace Tavelo::Testing
