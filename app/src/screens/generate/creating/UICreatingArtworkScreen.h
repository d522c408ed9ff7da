#pragma once

#include "generation/RequestType.h"
#include "platform/Routine.h"
#include "screens/preview/UIEditArtworkImagePreview.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UIView.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// Shown while a job runs: the job's prompt and size, one or four picture
// placeholders with the job's status (and progress on the self-hosted route).
// When the pictures are ready it hands over to the viewer without a back-stack
// entry, so back from the viewer returns to the screen the job came from; a
// failed job shows the server's message with back and sign-in-again.
class UICreatingArtworkScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the scene manager")
    Q_PROPERTY(Tavelo::UIView* oneImage MEMBER OneImage CONSTANT)
    Q_PROPERTY(Tavelo::UIView* fourImage MEMBER FourImage CONSTANT)
    Q_PROPERTY(Tavelo::UIView* serverErrorView MEMBER ServerErrorView CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* textServerErrorText MEMBER textServerErrorText CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* textInfo MEMBER textInfo CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* textServerUnreachable MEMBER textServerUnreachable CONSTANT)
    Q_PROPERTY(
        QList<Tavelo::UIEditArtworkImagePreview*> smallImagePreviewList READ previews CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonBack MEMBER buttonBack CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonRetryLogin MEMBER buttonRetryLogin CONSTANT)
public:
    // Slot widths of the layouts: one large slot, or two columns of two.
    static constexpr double ONE_IMAGE_WIDTH = 300;
    static constexpr double FOUR_IMAGE_WIDTH = 184;
    static constexpr double FIRST_CHECK_DELAY_SECONDS = 1;
    static inline const QString SERVER_UNREACHABLE_TEXT =
        QStringLiteral("The server cannot be reached. The app keeps trying…");

    explicit UICreatingArtworkScreen(QObject* parent = nullptr);
    ~UICreatingArtworkScreen() override;

    // What the screen does on its first frame (tests call it by hand).
    void Start();

    void OnBackButton();
    void OnRetryLogin();

    QList<UIEditArtworkImagePreview*> previews() const { return smallImagePreviewList; }

    RequestType requestType = RequestType::TXT2IMG;
    UIView* OneImage;
    UIView* FourImage;
    UIView* ServerErrorView;
    UILabel* textServerErrorText;
    // Slot 0 is the single layout's, slots 1 to 4 the grid's.
    QList<UIEditArtworkImagePreview*> smallImagePreviewList;
    UILabel* textInfo;
    // Empty while the back end answers the job's polls.
    UILabel* textServerUnreachable;
    UIButton* buttonBack;
    UIButton* buttonRetryLogin;

private:
    Routine CheckImageReady();
    void showServerReachability();
};

} // namespace Tavelo
