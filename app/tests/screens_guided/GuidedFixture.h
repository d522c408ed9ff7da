/*
 * Starts the app with the guided screen and the mask editor registered, and lets tests open guided
 * mode, ask which panel shows, walk forward and make a round trip through the editor. Theme and
 * step are read from AppManager, not from the screen, so they can be checked after a scene change.
 * After such a change, go on with the newly returned screen pointer.
 */
#pragma once

#include "screens/generate/guided/UIGenerateScreenGuidedMode.h"
#include "screens/generate/maskeditor/InpaintScenes.h"
#include "screens/generate/maskeditor/UIInpaintScreen.h"
#include "support/ImageInputFixture.h"

namespace Tavelo::Testing {

using MODE = UIGenerateScreenGuidedMode::MODE;

// The started app with guided mode, the picture screens and the mask editor.
class GuidedFixture : public ImageInputFixture {
protected:
    // Pass false when the derived fixture runs the start-up itself, as GuidedLayoutTest does.
    explicit GuidedFixture(bool startUp = true)
        : ImageInputFixture(startUp) {
        registerInpaintScenes();
    }

    UIGenerateScreenGuidedMode* openGuided() {
        return open<UIGenerateScreenGuidedMode>(AppManager::GENERATE_SCREEN_GUIDEDMODE);
    }
    // The panels shown now (a screen shows at most one).
    static QList<GuidedModeStep*> shownSteps(const UIGenerateScreenGuidedMode* screen) {
        QList<GuidedModeStep*> shown;
        for (GuidedModeStep* step : screen->viewSteps->findChildren<GuidedModeStep*>())
            if (step->active())
                shown.append(step);
        return shown;
    }
    static GuidedModeStep* shownStep(const UIGenerateScreenGuidedMode* screen) {
        const auto shown = shownSteps(screen);
        EXPECT_EQ(shown.size(), 1);
        // value(0) gives null when no panel shows; the EXPECT above records the failure but does
        // not stop the caller.
        return shown.value(0);
    }
    static bool showsChooser(const UIGenerateScreenGuidedMode* screen) {
        return screen->viewChooseAction->active() && !screen->viewSteps->active() &&
               shownSteps(screen).isEmpty();
    }
    static int storedTheme() { return AppManager::instance()->guidedMode(); }
    static int storedStep() { return AppManager::instance()->guidedModeStepIndex(); }
    // The panel is looked up again for each click, since a click may have moved on to another one.
    // On a theme's last panel the same button starts the job.
    static void next(UIGenerateScreenGuidedMode* screen, int times = 1) {
        for (int i = 0; i < times; ++i)
            shownStep(screen)->buttonNext->click();
    }
    // The mask editor, opened from the guided screen, painted and finished:
    // the guided screen that it returns to.
    UIGenerateScreenGuidedMode* paintMaskAndFinish() {
        EXPECT_EQ(scenes->activeSceneName(), AppManager::INPAINT_SCREEN);
        auto* editor =
            qobject_cast<UIInpaintScreen*>(scenes->controller(AppManager::INPAINT_SCREEN));
        if (!editor)
            return nullptr;
        editor->setSketchAreaSize(QSizeF(412, 640)); // what its layout reports
        EXPECT_TRUE(engine->runUntil([editor] { return editor->isPainting(); }, 2));
        editor->paintController->beginStroke({10, 10});
        editor->paintController->continueStroke({40, 30});
        editor->paintController->endStroke();
        editor->buttonFinish->click();
        // Lets the scene change run before the guided screen's controller is looked up.
        engine->runFrames(3);
        return qobject_cast<UIGenerateScreenGuidedMode*>(
            scenes->controller(AppManager::GENERATE_SCREEN_GUIDEDMODE));
    }
};

} // namespace Tavelo::Testing
