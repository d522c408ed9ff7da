#pragma once

#include "e2e/AppInWindow.h"
#include "screens/gallery/UIEditArtworkScreen.h"

namespace Tavelo::Testing {

// The app in its window on one route (the parameter: self-hosted or the
// hosted queue), with the steps that lead a job to the viewer by taps and
// what the viewer shows read for checks.
class ViewerRoad : public AppInWindow, public ::testing::WithParamInterface<bool> {
protected:
    bool selfHosted() const { return GetParam(); }

    // Signed in as a guest; every ID token the run sees is kept for
    // expectNoTokenLogged.
    void startAsGuest();
    // The text-to-image screen, the prompt typed, `pictures` ("1" or "4")
    // asked for, then Generate and the creating-artwork screen.
    void generateFromText(const QString& prompt, const QString& pictures);
    // Frames until the job has ended and the viewer shows its pictures.
    void followJobToViewer();

    UIEditArtworkScreen* viewer() const;
    // The viewer's large picture and every small preview it shows have
    // arrived, and the user's likes are known.
    bool viewerReady() const;
    int shownIndex() const { return manager()->previewArtworkIndex; }
    // No log line holds an ID token or an authorisation header.
    void expectNoTokenLogged() const;

    QSet<QString> idTokens;
};

// "Hosted" and "SelfHosted" in test names.
std::string routeName(const ::testing::TestParamInfo<bool>& route);

} // namespace Tavelo::Testing
