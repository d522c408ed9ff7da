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
    // Taps "Continue as guest" and waits for the first generation screen.
    void signInAsGuest();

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
