#pragma once

#include "core/AppManager.h"
#include "platform/share/PhotoAlbum.h"
#include "support/AppWindow.h"
#include "support/FakeGalleryBridge.h"
#include "support/PipelineFixture.h"
#include "support/UserInput.h"

#include <optional>

namespace Tavelo::Testing {

// The whole app as main.cpp starts it (its scenes, services, pipeline and
// store, the splash first), shown in its window and driven only by a user's
// input, on real tavelo-cloud and diffusion-preview processes. The gallery's
// fake stands in for the desktop file dialog, and saved pictures go to a
// temporary folder. Controllers are read for checks, never called.
class AppInWindow : public PipelineFixture {
protected:
    AppInWindow();
    ~AppInWindow() override;

    // The servers (the self-hosted route or the hosted queue), then the app
    // up to its login screen.
    // `endpoints`: the back end's generation endpoints (every one local by
    // default).
    void startApp(bool selfHosted, int stepMs = 1, Json endpoints = {});
    // The app alone, on a back end that is already running (another
    // process's servers), up to its first screen.
    void openApp(const QUrl& cloudUrl);
    // The app's data in `folder` instead of the fixture's own, as a second
    // run of the app on the same device would find it.
    void useDataFolder(const QString& folder);
    // Taps "Continue as guest" and waits for the first generation screen.
    void signInAsGuest();
    // The first run of a KilledFirstRun child: the app on the child's data
    // and back end, a guest signed in, the text form holding `prompt` with
    // `pictures` (the choice's text, "Pictures: 4") chosen.
    void openAsFirstRun(const QString& prompt, const QString& pictures);

    // Taps the prompt field and types `prompt` over what it holds.
    void replacePrompt(const QString& prompt);
    // Taps Generate, then "Keep working" on the creating-artwork screen, back
    // to the text-to-image form with the job going on.
    void generateAndKeepWorking();

    QString screen() const { return scenes->activeSceneName(); }
    // Frames in real time until `scene` is the active one and its layout
    // shows.
    bool reaches(const QString& scene, double limitSeconds = 60);
    AppManager* manager() const { return AppManager::instance(); }
    // On the viewer: when it opens on the grid of a job's pictures, taps the
    // first; then waits until the picture and its heart show.
    bool showFirstPicture();

    Log::Capture log;
    FakeGalleryBridge gallery;
    QTemporaryDir pictures;
    DesktopPhotoAlbum album{pictures.path()};
    std::optional<AppWindow> window;
    std::optional<UserInput> input;
};

} // namespace Tavelo::Testing
