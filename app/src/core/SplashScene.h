#pragma once

#include "core/TargetFrameRate.h"
#include "core/VersionText.h"
#include "platform/Routine.h"
#include "ui/UIPicture.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace Tavelo {

class SceneLoad;

// The first screen: a bar that climbs while the hosted services come up, then
// the main scene, loaded in the background and shown once the bar is full.
class SplashScene : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SplashSceneController)
    QML_UNCREATABLE("made by the scene manager")
    Q_PROPERTY(Tavelo::UIPicture* slider MEMBER slider CONSTANT)
    Q_PROPERTY(Tavelo::VersionText* version READ version CONSTANT)
public:
    // How many half-second waits the splash gives the services.
    static constexpr int MAX_SERVICE_WAITS = 10;
    static constexpr double SERVICE_WAIT_SECONDS = 0.5;

    explicit SplashScene(QObject* parent = nullptr);
    ~SplashScene() override;

    // What the screen does when it starts; the scene manager's announcement of
    // this scene triggers it (tests call it by hand).
    void Start();

    VersionText* version() { return &m_versionText; }

    UIPicture* slider;                // the bar; its fill fraction is the progress
    std::shared_ptr<SceneLoad> async; // the main scene's load, once started
    int _nowprocess = 0;              // the displayed progress in percent

private:
    Routine Load();
    void UpdateBar();

    VersionText m_versionText;
    TargetFrameRate m_targetFrameRate;
};

} // namespace Tavelo
