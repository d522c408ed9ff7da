#pragma once

#include "core/AnalyticsManager.h"
#include "core/AppManager.h"
#include "generation/AiData.h"
#include "platform/Log.h"
#include "platform/RuntimeFixture.h"

#include <QDateTime>
#include <QStringList>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace Tavelo::Testing {

// The app manager with its configurations, the analytics module (so
// favourite events reach the log) and a catalog written in the test.
class PickerTest : public RuntimeFixture {
protected:
    PickerTest();
    ~PickerTest() override;

    struct Net {
        int id;
        QString name;
        int likes = 0;
        AiData::ContentType type = AiData::ContentType::CHARACTER;
        QString date = QStringLiteral("2023-01-01");
        float defaultWeight = 0.8f;
    };
    struct Ckpt {
        int id;
        QString name;
        int likes = 0;
        std::vector<AiData::Style> styles = {};
        QString date = QStringLiteral("2023-01-01");
    };
    void addNetwork(const Net& net);
    void addCheckpoint(const Ckpt& checkpoint);
    // `count` networks "Net 1"... with ids 1..count, each with a real PNG
    // picture in the data folder (as file:// URLs).
    void addNetworksWithPictures(int count);

    PromptConfig& config() { return *app->getPromptConfig(RequestType::TXT2IMG); }
    QStringList logTexts() const;
    int countLines(const QString& prefix) const;
    void runDeferredDeletes();

    Log::Capture log;
    std::unique_ptr<AppManager> app;
    std::unique_ptr<AnalyticsManager> analytics;
    AiData& catalog = AiData::Instance();
};

} // namespace Tavelo::Testing
