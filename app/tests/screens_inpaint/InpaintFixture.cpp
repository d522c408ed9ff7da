#include "screens_inpaint/InpaintFixture.h"

#include "screens/generate/maskeditor/InpaintScenes.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

namespace Tavelo::Testing {

InpaintFixture::InpaintFixture(bool startUp)
    : GenerateFixture(DEFAULT_TAG_COUNT, [] {
        // The screens around the editor are bare stand-ins.
        for (const QString& name :
             {AppManager::GENERATE_SCREEN_INPAINT, AppManager::GENERATE_SCREEN_GUIDEDMODE,
              AppManager::GENERATE_SCREEN_TXT2IMG})
            SceneRegistry::add(name, QString(), [] { return new QObject; });
        registerInpaintScenes();
    }) {
    // The parameter hides the method of the same name, hence the explicit `this`. Passing false
    // lets a test prepare things first and call startUp() itself.
    if (startUp)
        this->startUp();
}

void InpaintFixture::startUp() {
    beginStartUp();
    finishStartUp();
}

QByteArray InpaintFixture::previewPicture(int width, int height, const QString& fileName) {
    QImage picture(width, height, QImage::Format_RGB888);
    // A gradient makes each region recognisable: red grows with x and green with y. At width 100,
    // column 50 gets a red of 127.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, "JPEG", 90));
    EXPECT_TRUE(DataFolder::writeBytes(fileName, bytes));

    // The settings it was made with, some of which the mask editor's
    // configuration takes over.
    PromptConfig made(RequestType::IMG2IMG);
    made.positive_prompt = QStringLiteral("a red fox in the snow");
    made.negative_prompt = QStringLiteral("blurry");
    made.width = width;
    made.height = height;
    made.steps = 30;
    made.base_model_id = 77;
    made.selectedTags = {3, 1};
    made.selectedAiNetworks = {{12, 0.8f}};
    AppManager* app = AppManager::instance();
    // Replaces the whole preview list, so index 0 is certain to be this artwork.
    app->previewArtworkList = {AppManager::Artwork(
        QString(), QString(), QString(), QDateTime::currentDateTime(), width, height, QString(),
        QStringLiteral("file://") + dataFile(fileName), QString(), 0, made, false)};
    app->previewArtworkIndex = 0;
    return bytes;
}

UIInpaintScreen* InpaintFixture::openEditor(std::optional<QSizeF> sketchArea, double limit) {
    AppManager* app = AppManager::instance();
    app->LoadScene(AppManager::GENERATE_SCREEN_INPAINT);
    // The inpainting scene is loaded first so that the editor is entered from it, as the scene
    // before.
    app->LoadScene(AppManager::INPAINT_SCREEN);
    auto* screen = qobject_cast<UIInpaintScreen*>(scenes->controller(AppManager::INPAINT_SCREEN));
    EXPECT_NE(screen, nullptr);
    if (!screen)
        return nullptr;
    if (sketchArea)
        screen->setSketchAreaSize(*sketchArea); // what a layout reports as it comes up
    // Runs until the editor is ready to paint or the limit passes. The screen is returned either
    // way, so a test that needs painting should check isPainting().
    engine->runUntil([screen] { return screen->isPainting(); }, limit);
    return screen;
}

InpaintFixture::Png InpaintFixture::readPng(const QString& path) {
    Png png;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return png;
    const QByteArray bytes = file.readAll();
    // The signature, then the IHDR chunk: length, "IHDR", width, height,
    // bit depth, colour type.
    if (bytes.size() < 26 || !bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.mid(12, 4) != "IHDR")
        return png;
    // The signature takes 8 bytes and the chunk's length and type 4 each, so the width starts at
    // 16 and the height at 20, both big-endian. Depth and colour type follow at 24 and 25, hence
    // the minimum of 26 bytes.
    png.width = int(qFromBigEndian<quint32>(bytes.constData() + 16));
    png.height = int(qFromBigEndian<quint32>(bytes.constData() + 20));
    png.bitDepth = quint8(bytes[24]);
    png.colorType = quint8(bytes[25]);
    // Decoding is separate from the header fields because a loaded QImage may use another pixel
    // format than the file.
    png.pixels = QImage::fromData(bytes, "PNG");
    return png;
}

PromptConfig& InpaintFixture::inpaint() const {
    return *AppManager::instance()->getPromptConfig(RequestType::INPAINT);
}

bool InpaintFixture::loggedError(const QString& text) const {
    // The text must match the whole line; part of a message does not count.
    for (const Log::Line& line : log.lines())
        if (line.level == Log::Level::Error && line.text == text)
            return true;
    return false;
}

} // namespace Tavelo::Testing
