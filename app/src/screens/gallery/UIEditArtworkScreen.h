#pragma once

#include "generation/Artwork.h"
#include "platform/Routine.h"
#include "screens/preview/UIEditArtworkImagePreview.h"
#include "ui/DetectButtonTapPosition.h"
#include "ui/DialogOpener.h"
#include "ui/UIButton.h"
#include "ui/UIEvent.h"
#include "ui/UILabel.h"
#include "ui/UINotifications.h"
#include "ui/UIPicture.h"
#include "ui/UIView.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class PopupSendTo;

namespace Tavelo {

// The artwork viewer: AppManager's preview list at previewArtworkIndex, one
// artwork large and small previews of the others, with browsing, likes,
// fullscreen, regenerating, upscaling, sharing, saving to the photo album, sending on to
// another mode and the generation settings. It shows the list whoever opened
// it filled: a finished job (alone, state EDITING_IMAGE, entry 0 of a batch
// being the combined grid) or a gallery window of five (on top of the
// gallery, state BROWSING).
class UIEditArtworkScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the scene manager")
    Q_PROPERTY(Tavelo::UIView* oneImage MEMBER OneImage CONSTANT)
    Q_PROPERTY(Tavelo::UIEditArtworkImagePreview* bigImagePreview MEMBER bigImagePreview CONSTANT)
    Q_PROPERTY(
        QList<Tavelo::UIEditArtworkImagePreview*> smallImagePreviewList READ smallPreviews CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* textInfo MEMBER textInfo CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonNextImage MEMBER buttonNextImage CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonPrevImage MEMBER buttonPrevImage CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonSendTo MEMBER buttonSendTo CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonExport MEMBER buttonExport CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonBack MEMBER buttonBack CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonRegenerate MEMBER buttonRegenerate CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonSave MEMBER buttonSave CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonImageInfo MEMBER buttonImageInfo CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonUpScale MEMBER buttonUpScale CONSTANT)
    Q_PROPERTY(QSizeF sketchArea READ sketchArea WRITE setSketchArea NOTIFY sketchAreaChanged)
    Q_PROPERTY(Tavelo::UINotifications* uiNotifications MEMBER uiNotifications CONSTANT)
    Q_PROPERTY(Tavelo::DetectButtonTapPosition* detectButtonTapPosition MEMBER
                   detectButtonTapPosition CONSTANT)
    Q_PROPERTY(Tavelo::UIView* fullscreenPreview MEMBER fullscreenPreview CONSTANT)
    Q_PROPERTY(Tavelo::UIPicture* fullscreenPreviewImage MEMBER fullscreenPreviewImage CONSTANT)
    Q_PROPERTY(QSizeF fullscreenArea READ fullscreenArea WRITE setFullscreenArea NOTIFY
                   fullscreenAreaChanged)
    Q_PROPERTY(bool showingGridEntry READ showingGridEntry NOTIFY uiUpdated)
    // Why the command last tapped while off does nothing; shown for a moment.
    Q_PROPERTY(Tavelo::UILabel* textCommandHint MEMBER textCommandHint CONSTANT)
public:
    static constexpr double COMMAND_HINT_SECONDS = 2.5;
    // The layout's areas until the layout reports its own: the phone window
    // less the top bar, the preview row and the command bar.
    static constexpr QSizeF DEFAULT_SKETCH_AREA{380, 540};
    static constexpr QSizeF DEFAULT_FULLSCREEN_AREA{412, 915};
    static constexpr double SMALL_PREVIEW_WIDTH = 64;
    static constexpr int SMALL_PREVIEW_SLOTS = 6;
    static constexpr int WINDOW_SIZE = 5;
    static inline const QString REVIEW_COUNTER_KEY = QStringLiteral("tavelosdk_review_counter");
    static inline const QString RATE_APP_STARTED_NUMBER_KEY =
        QStringLiteral("ns_rate_app_started_number");
    static inline const QString DOWNLOAD_LINK_KEY = QStringLiteral("ns_game_download_link");
    static inline const QString SAVE_ALBUM = QStringLiteral("Mureva");
    static inline const QString SAVE_FILE_NAME = QStringLiteral("tmpSaveToPhoto.jpg");

    explicit UIEditArtworkScreen(QObject* parent = nullptr);
    ~UIEditArtworkScreen() override;

    // Null while no viewer lives.
    static UIEditArtworkScreen* instance();

    // What the screen does on its first frame (tests call it by hand).
    void Start();

    Q_INVOKABLE void OnNextButton();
    Q_INVOKABLE void OnPrevButton();
    Q_INVOKABLE void OnExpandImageButton(int index);
    void OnBigimageTabQuarter(int index);
    Q_INVOKABLE void OnShowFullscreenPreview();
    Q_INVOKABLE void OnCloseFullscreenPreview();
    Q_INVOKABLE void OnOpenImageInfo();
    Q_INVOKABLE void OnPopupExportImage();
    Q_INVOKABLE void OnPopupSendTo();
    // Opens the upscale settings for the shown artwork; their OK upscales it.
    Q_INVOKABLE void OnPopupUpScale();
    Q_INVOKABLE void OnGenerateButton();
    Q_INVOKABLE void OnShareImage();
    Q_INVOKABLE void OnDownloadImage();
    Q_INVOKABLE void OnBackButton();
    // A command that is off was tapped: says what would turn it on.
    Q_INVOKABLE void ExplainUnavailableCommand(Tavelo::UIButton* command);

    QList<UIEditArtworkImagePreview*> smallPreviews() const { return smallImagePreviewList; }
    QSizeF sketchArea() const { return SketchArea; }
    void setSketchArea(const QSizeF& area);
    QSizeF fullscreenArea() const { return m_fullscreenArea; }
    void setFullscreenArea(const QSizeF& area);
    bool showingGridEntry() const;
    // Whether the liked list has been fetched (and the like events bound).
    bool likedArtworkKnown() const { return m_likedArtworkKnown; }

    // Fitting a picture's rectangle to an artwork's aspect: the width stays,
    // the height follows; the bounded form then shrinks both to `maxHeight`.
    // A content size without area keeps the rectangle as it is.
    static double AdjustScaledHeight(QSizeF& picture, int contentWidth, int contentHeight);
    static double AdjustScaledHeight(QSizeF& picture, int contentWidth, int contentHeight,
                                     double maxWidth, double maxHeight);

    UIView* OneImage;
    UIEditArtworkImagePreview* bigImagePreview;
    QList<UIEditArtworkImagePreview*> smallImagePreviewList;
    UILabel* textInfo;
    UIButton* buttonNextImage;
    UIButton* buttonPrevImage;
    UIButton* buttonSendTo;
    UIButton* buttonExport;
    UIButton* buttonBack;
    UIButton* buttonRegenerate;
    UIButton* buttonSave;
    UIButton* buttonImageInfo;
    UIButton* buttonUpScale;
    UILabel* textCommandHint;
    QSizeF SketchArea = DEFAULT_SKETCH_AREA;
    UINotifications* uiNotifications;
    DetectButtonTapPosition* detectButtonTapPosition;
    UIView* fullscreenPreview;
    UIPicture* fullscreenPreviewImage;
    DialogTemplate popupImageInfo = QStringLiteral("PopupImageInfo.qml");
    DialogTemplate popupExportImage = QStringLiteral("PopupExportImage.qml");
    DialogTemplate popupSendTo = QStringLiteral("PopupSendTo.qml");
    UIEvent<> onSceneUnloaded;
    QString greyHtml = QStringLiteral("#647080");
    QString purpleHtml = QStringLiteral("#6A5BE4");
    QStringList likedArtwork;

signals:
    void uiUpdated();
    void sketchAreaChanged();
    void fullscreenAreaChanged();

private:
    Routine StartRoutine();
    void UpdateUI();
    // One entry on (+1) or back (-1).
    void Browse(int step);
    void fitBigPreview(const Artwork& artwork);
    void OnFavOnClicked();
    void OnFavOffClicked();
    bool isSelectedGridImage(int index, int batch_size) const;
    int gridEntryIndex() const;
    // The picture an image-input job started from, put in front of its
    // results: shown for comparison, not an artwork of its own.
    bool showingInputPicture() const;
    void SetButtonEnabled(UIButton* button, bool isEnabled);
    void OnPopupSendToButtonClicked(int buttonType);
    void AskForReview();
    // The artwork shown large; null when the list is empty or the index is
    // outside it.
    const Artwork* currentArtwork() const;
    const Artwork* likeableArtwork() const;
    QString currentCachePath() const;

    static inline QPointer<UIEditArtworkScreen> s_instance;
    QSizeF m_fullscreenArea = DEFAULT_FULLSCREEN_AREA;
    bool m_likedArtworkKnown = false;
    int m_commandHintShown = 0; // counts hints, so only the last one's timer hides it
};

} // namespace Tavelo
