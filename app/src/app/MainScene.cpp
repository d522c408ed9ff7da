#include "app/MainScene.h"

#include "core/AppManager.h"

namespace Tavelo {

MainScene::MainScene(QObject* parent)
    : QObject(parent) {
    // A second manager (this scene loaded again) removes itself; the screen
    // then follows the first one.
    new AppManager(this);
    m_appManager = AppManager::instance();
    connect(m_appManager, &AppManager::initializedChanged, this, &MainScene::statusTextChanged);
}

MainScene::~MainScene() = default;

QString MainScene::statusText() const {
    return m_appManager && m_appManager->initialized() ? QStringLiteral("Ready")
                                                       : QStringLiteral("Starting…");
}

} // namespace Tavelo
