#pragma once

#include "screens/generate/maskeditor/UIInpaintScreen.h"
#include "support/GenerateFixture.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

namespace Tavelo::Testing {

// The app started as far as the mask editor needs (main scene, AppManager
// initialised, the services marked up) with the screens around the editor as
// bare stand-ins, and one previewed artwork whose picture file is
// "tmpImageInput.jpg" in the data folder, as when the inpainting screen has
// just picked a picture.
class InpaintFixture : public GenerateFixture {
protected:
    // Without `startUp` the test calls startUp() itself (after giving the
    // scene manager a QML engine, say).
    explicit InpaintFixture(bool startUp = true);

    void startUp();

    // Writes the picture file (JPEG bytes of a `width` × `height` gradient)
    // and makes the previewed artwork with that recorded size.
    QByteArray previewPicture(int width, int height, const QString& fileName = PICTURE_FILE);
    // From the inpainting screen, as a user comes: the editor loaded and its
    // first frames run until it paints (or `limit` seconds pass). Without a
    // layout the test gives the sketch area's size.
    UIInpaintScreen* openEditor(std::optional<QSizeF> sketchArea = QSizeF(412, 640),
                                double limit = 2);

    static QString dataFile(const QString& name) { return DataFolder::filePath(name); }
    // The PNG's header fields and pixels, read from its bytes.
    struct Png {
        int width = 0, height = 0, bitDepth = 0, colorType = -1;
        QImage pixels;
    };
    static Png readPng(const QString& path);
    PromptConfig& inpaint() const;
    bool loggedError(const QString& text) const;

    static inline const QString PICTURE_FILE = QStringLiteral("tmpImageInput.jpg");
};

} // namespace Tavelo::Testing
