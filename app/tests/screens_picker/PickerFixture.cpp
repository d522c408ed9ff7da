/*
 * Sets up and takes down the managers and the catalog for the picker tests, and fills the catalog
 * with records made from a few given values. The catalog is one shared object that outlives a
 * test, so the constructor and the destructor both load it afresh.
 */
#include "screens_picker/PickerFixture.h"

#include "platform/Picture.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QUrl>

namespace Tavelo::Testing {

PickerTest::PickerTest()
    : app(std::make_unique<AppManager>())
    , analytics(std::make_unique<AnalyticsManager>()) {
    catalog.loadFromTexts("", "", "", "");
    app->loadPromptConfigList();
}

PickerTest::~PickerTest() {
    // Objects waiting for deleteLater go first, while the managers they may still use exist.
    runDeferredDeletes();
    catalog.loadFromTexts("", "", "", "");
    // Reverse order of creation: the analytics module goes while the app manager is still there.
    analytics.reset();
    app.reset();
}

void PickerTest::addNetwork(const Net& net) {
    AiData::AiModelAdditionalNetwork record;
    record.id = net.id;
    record.model_type = AiData::ModelType::LORA;
    record.display_name = net.name;
    // "Ink Wash" gives the file ink_wash.safetensors and the trigger word "ink wash".
    record.filename = net.name.toLower().replace(u' ', u'_') + QStringLiteral(".safetensors");
    record.trigger_word = net.name.toLower();
    record.likes = net.likes;
    record.content_type = net.type;
    record.release_date = QDateTime::fromString(net.date, Qt::ISODate);
    record.default_weight = net.defaultWeight;
    catalog.additionalNetworks.push_back(record);
}

void PickerTest::addCheckpoint(const Ckpt& ckpt) {
    AiData::AiModelCheckpoint record;
    record.id = ckpt.id;
    record.model_type = AiData::ModelType::CHECKPOINT;
    record.display_name = ckpt.name;
    record.model_name = ckpt.name.toLower();
    // Unlike for networks, spaces stay: "Checkpoint 10" gives "checkpoint 10.safetensors".
    record.filename = record.model_name + QStringLiteral(".safetensors");
    record.likes = ckpt.likes;
    record.styles = ckpt.styles;
    record.release_date = QDateTime::fromString(ckpt.date, Qt::ISODate);
    record.default_sampler_index = QStringLiteral("Euler a");
    record.default_steps = 20;
    record.default_cfg = 7;
    catalog.checkpoints.push_back(record);
}

void PickerTest::addNetworksWithPictures(int count) {
    QImage pixels(8, 8, QImage::Format_RGB32);
    for (int i = 1; i <= count; ++i) {
        // Each step moves the hue by 13 degrees and wraps at 360, so neighbouring pictures differ
        // in colour: 27 gives 351 and 28 gives 4.
        pixels.fill(QColor::fromHsv(i * 13 % 360, 200, 220));
        const QString path = QDir(dataDir.path()).filePath(QStringLiteral("net_%1.png").arg(i));
        ASSERT_TRUE(pixels.save(path));
        // Likes fall as ids rise, from 99 for the first, so sorting by likes keeps the order of
        // the ids.
        addNetwork({i, QStringLiteral("Net %1").arg(i), 100 - i});
        // back() is the record that addNetwork has just appended, so the two lines must stay
        // together.
        catalog.additionalNetworks.back().imageUrl = QUrl::fromLocalFile(path).toString();
    }
}

QStringList PickerTest::logTexts() const {
    QStringList texts;
    for (const auto& line : log.lines())
        texts << line.text;
    return texts;
}

int PickerTest::countLines(const QString& prefix) const {
    int count = 0;
    for (const QString& text : logTexts())
        count += text.startsWith(prefix) ? 1 : 0;
    return count;
}

void PickerTest::runDeferredDeletes() {
    // A null receiver means all objects. Such deletions otherwise wait for an event loop, which a
    // test may not reach.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace Tavelo::Testing
