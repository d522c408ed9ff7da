/*
 * Lines up the generation modes by index: enabled tab, disabled tab and scene name i belong to the
 * same mode. Start() looks up the active scene, shows one look per mode and connects the tappable
 * buttons; a tap runs OnTab(), which hands the scene change to AppManager. Call Start() once, as a
 * second call would connect the buttons again.
 */
#include "core/TabHolder.h"

#include "core/AppManager.h"
#include "platform/SceneManager.h"
#include "ui/UIButton.h"

namespace Tavelo {

namespace {

QStringList modeSceneNames() {
    // Keep this order in step with the labels in modeTabs(): index 2 is both "Upscale" and
    // GENERATE_SCREEN_UPSCALE.
    return {AppManager::GENERATE_SCREEN_GUIDEDMODE, AppManager::GENERATE_SCREEN_TXT2IMG,
            AppManager::GENERATE_SCREEN_UPSCALE,    AppManager::GENERATE_SCREEN_INPAINT,
            AppManager::GENERATE_SCREEN_IMG2IMG,    AppManager::GENERATE_SCREEN_POSE};
}

QList<UIButton*> modeTabs(QObject* parent) {
    QList<UIButton*> tabs;
    for (const char* label : {"Guided", "Text", "Upscale", "Inpaint", "Img2Img", "Pose"}) {
        auto* tab = new UIButton(parent);
        tab->setText(QString::fromLatin1(label));
        tabs.append(tab);
    }
    return tabs;
}

} // namespace

TabHolder::TabHolder(QObject* parent)
    : QObject(parent)
    , enableTab(modeTabs(this))
    , disableTab(modeTabs(this))
    , sceneNames(modeSceneNames()) {}

TabHolder::TabHolder(QList<UIButton*> enableTab_, QList<UIButton*> disableTab_, QObject* parent)
    : QObject(parent)
    , enableTab(std::move(enableTab_))
    , disableTab(std::move(disableTab_))
    , sceneNames(modeSceneNames()) {}

void TabHolder::Start() {
    const int found = int(sceneNames.indexOf(SceneManager::instance().activeSceneName()));
    // An unknown scene leaves the index unchanged, so tab 0 is selected by default.
    if (found >= 0)
        currentTabIndex = found;
    for (int i = 0; i < enableTab.size(); ++i)
        enableTab[i]->setVisible(i == currentTabIndex);
    for (int i = 0; i < disableTab.size(); ++i) {
        disableTab[i]->setVisible(i != currentTabIndex);
        // OnTab() indexes sceneNames without a check, so surplus buttons stay unconnected.
        if (i < sceneNames.size())
            connect(disableTab[i], &UIButton::clicked, this, [this, i] { OnTab(i); });
    }
}

// Choosing a mode also decides where Create and an empty back stack lead.
void TabHolder::OnTab(int index) {
    AppManager* manager = AppManager::instance();
    if (index == currentTabIndex || !manager)
        return;
    manager->setIsGuidedMode(sceneNames[index] == AppManager::GENERATE_SCREEN_GUIDEDMODE);
    manager->LoadScene(sceneNames[index]);
}

} // namespace Tavelo
