#pragma once

#include "core/AppManager.h"
#include "platform/Routine.h"
#include "platform/painting/PaintController.h"
#include "platform/painting/PaintManager.h"
#include "ui/UIButton.h"
#include "ui/UINotifications.h"
#include "ui/UIPicture.h"
#include "ui/UISlider.h"

#include <QObject>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace Tavelo {

class PaintLayer;

// The mask editor: the user paints, over the previewed artwork's picture, the
// parts an inpainting job is to redraw. Finishing writes the mask and a copy
// of the picture into the data folder, points the inpainting configuration at
// both and goes back to the inpainting (or guided-mode) screen. Each visit
// starts with an empty mask.
class UIInpaintScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the scene manager")
    Q_PROPERTY(Tavelo::UIPicture* image MEMBER image CONSTANT)
    Q_PROPERTY(QSizeF sketchAreaSize READ sketchAreaSize WRITE setSketchAreaSize NOTIFY
                   sketchAreaSizeChanged)
    Q_PROPERTY(Tavelo::PaintManager* paintManager MEMBER paintManager CONSTANT)
    Q_PROPERTY(Tavelo::PaintController* paintController MEMBER paintController CONSTANT)
    Q_PROPERTY(Tavelo::UISlider* sliderPenSize MEMBER sliderPenSize CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonUndo MEMBER buttonUndo CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonRedo MEMBER buttonRedo CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonBack MEMBER buttonBack CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonFinish MEMBER buttonFinish CONSTANT)
    Q_PROPERTY(Tavelo::UINotifications* uiNotifications MEMBER uiNotifications CONSTANT)
    Q_PROPERTY(bool painting READ isPainting NOTIFY paintingChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
public:
    using RequestType = AppManager::RequestType;

    static inline const QString MASK_FILE = QStringLiteral("inpaint_mask.png");
    static inline const QString INPUT_FILE = QStringLiteral("inpaint_input.png");
    // The brush's diameter, as a fraction of the picture's width, per unit of
    // the slider.
    static constexpr float PEN_SIZE_SCALE = 0.05f;

    explicit UIInpaintScreen(QObject* parent = nullptr);
    ~UIInpaintScreen() override;

    // The first frame: start-up, picture load and painting set-up.
    Routine Start();

    // The size of `image` fitted into the sketch area: its width kept and
    // the height following the artwork's shape, unless that is taller than
    // the area, when the height is the area's and the width follows.
    static QSizeF fitImage(double imageWidth, QSizeF sketchArea, int artworkWidth,
                           int artworkHeight);
    // The picture file of an artwork: the cache file of its picture address.
    static QString pictureFileOf(const AppManager::Artwork& artwork);

    void OnPenSizeChanged(float value);
    void OnUndo();
    void OnRedo();
    void OnBack();
    // Does nothing until the mask layer exists; false when a file could not
    // be written (reported, configuration unchanged).
    bool OnFinish();

    QSizeF sketchAreaSize() const { return m_sketchAreaSize; }
    void setSketchAreaSize(QSizeF size);
    bool isPainting() const { return maskLayer != nullptr; }
    QString statusText() const { return m_statusText; }

    RequestType requestType = RequestType::INPAINT;
    UIPicture* image;
    PaintManager* paintManager;
    PaintController* paintController;
    UISlider* sliderPenSize;
    UIButton* buttonUndo;
    UIButton* buttonRedo;
    UIButton* buttonBack;
    UIButton* buttonFinish;
    UINotifications* uiNotifications;
    bool imageLoaded = false;
    PaintLayer* maskLayer = nullptr;

signals:
    void sketchAreaSizeChanged();
    void paintingChanged();
    void statusTextChanged();

private:
    void UpdateHistoryButtons();
    Routine LoadImage(QString path);
    Routine SetupPainting();
    void FitImageInSketchArea(double imageWidth);
    void BindControls();
    void setStatusText(const QString& text);
    bool writeFiles(const QString& maskPath, const QString& inputPath) const;
    void returnTo(const QString& sceneName);

    std::optional<AppManager::Artwork> m_artwork; // the previewed artwork, once the app is up
    QString m_pictureFile;
    QSizeF m_sketchAreaSize;
    QString m_statusText;
};

} // namespace Tavelo
