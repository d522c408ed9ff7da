#pragma once

#include "core/AppManager.h"
#include "platform/Log.h"
#include "platform/RuntimeFixture.h"
#include "screens/generate/form/UIGenerateScreen.h"

#include <QStringList>
#include <functional>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace Tavelo {
class CloudServicesManager;
class RemoteConfigManager;
} // namespace Tavelo

namespace Tavelo::Testing {

// The app started as far as the generation screens need: the main scene with
// AppManager, the services marked up, a catalog of `tagCount` tags (ids 1..n,
// three types by turns, type 20 first) and two surprise-me prompts. The
// login screen is a bare stand-in. The pipeline is replaced by a recorder.
// Without `startUp` the test runs beginStartUp() (services made, main scene
// loaded) and finishStartUp() (services up, first fetch done) itself.
class GenerateFixture : public RuntimeFixture {
protected:
    static constexpr int DEFAULT_TAG_COUNT = 14;
    explicit GenerateFixture(bool startUp = true, int tagCount = DEFAULT_TAG_COUNT);
    // For the fixture of a screen that lies beyond the generation screens:
    // `registerScreens` registers the screens the test needs in place of the
    // generation screens (stand-ins among them), and the test starts up.
    GenerateFixture(int tagCount, const std::function<void()>& registerScreens);
    ~GenerateFixture() override;

    void beginStartUp();
    void finishStartUp();

    // Loads the text-to-image screen as a user reaches it and waits for it to
    // be filled.
    UIGenerateScreen* openTxt2img();
    PromptConfig& txt2img() const;
    // The dialog of that type the screen opened last, or null.
    template <typename Dialog>
    Dialog* openedDialog(QObject* screen) const {
        const auto dialogs = screen->findChildren<Dialog*>(Qt::FindDirectChildrenOnly);
        return dialogs.isEmpty() ? nullptr : dialogs.last();
    }
    static QStringList chipTexts(const QList<UITag*>& chips);
    static void runDeferredDeletes();

    Log::Capture log;
    int m_tagCount;
    CloudServicesManager* m_services = nullptr;
    RemoteConfigManager* m_remoteConfig = nullptr;
    std::vector<RequestType> generated;             // GenerateImage calls, in order
    std::vector<QStringList> historyWhenGenerated;  // the history at each call
    std::vector<QString> storedConfigWhenGenerated; // the stored TXT2IMG text at each call
};

} // namespace Tavelo::Testing
