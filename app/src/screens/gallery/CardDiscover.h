#pragma once

#include "generation/Artwork.h"
#include "ui/LoadImageFromURL.h"
#include "ui/UIButton.h"
#include "ui/UIEvent.h"
#include "ui/UILabel.h"
#include "ui/UIPicture.h"
#include "ui/UIView.h"

#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace Tavelo {

// One card of an artwork grid: the thumbnail, the date, author, likes and
// size under it, and the like, information and delete buttons. Its buttons
// raise the card's events to the screen that placed it.
//
// The thumbnail loads only while the screen says the card is near the
// visible part of the grid; a card scrolled away stops its load, and one far
// away gives its picture back (it is read again from the cache when the card
// returns).
class CardDiscover : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its screen")
    Q_PROPERTY(Tavelo::UIPicture* cardImage MEMBER cardImage CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* textDate MEMBER textDate CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* textName MEMBER textName CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* textLikes MEMBER textLikes CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* textDimension MEMBER textDimension CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonFavOn MEMBER buttonFavOn CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonFavOff MEMBER buttonFavOff CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonImage MEMBER buttonImage CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonInfo MEMBER buttonInfo CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonDelete MEMBER buttonDelete CONSTANT)
    Q_PROPERTY(QPointF position READ position NOTIFY layoutChanged)
    Q_PROPERTY(double width READ width CONSTANT)
    Q_PROPERTY(double height READ height NOTIFY layoutChanged)
    Q_PROPERTY(double pictureHeight READ pictureHeight NOTIFY layoutChanged)
    Q_PROPERTY(bool waitingUpload READ waitingUpload NOTIFY uiUpdated)
    Q_PROPERTY(bool pictureMissing READ pictureMissing NOTIFY pictureStateChanged)
    Q_PROPERTY(bool markIsPublish READ markIsPublish CONSTANT)
    Q_PROPERTY(Tavelo::UIView* iconSelected MEMBER iconSelected CONSTANT)
public:
    // The room under the picture for the texts and buttons.
    static constexpr double TEXT_AREA_HEIGHT = 100;

    explicit CardDiscover(double cardWidth, QObject* parent = nullptr);
    ~CardDiscover() override;

    // Stores them, sizes the card to the artwork's shape and fills it.
    virtual void Init(const Artwork& artwork, int index, bool isFav);
    virtual void OnImageClicked();

    // The picture as wide as the card and as tall as the artwork's shape
    // makes it; the card holds the text area below it too. An artwork
    // without a size is shown square.
    void AdjustHeight();
    void UpdateUI();

    // The artwork again (its uploads ended, so its addresses changed).
    void setArtwork(const Artwork& artwork);
    // The number of likes the artwork has; unknown until the screen read it.
    void setLikeCount(std::optional<int> count);
    std::optional<int> likeCount() const { return m_likeCount; }
    // How near the visible part of the grid the card is: near starts the
    // thumbnail's load, off stops it, far also drops the picture.
    enum class Nearness { Near, Off, Far };
    void setNearness(Nearness nearness);
    Nearness nearness() const { return m_nearness; }
    // A load is under way for the thumbnail.
    bool loading() const;

    QPointF position() const { return m_position; }
    void setPosition(QPointF localPosition);
    double width() const { return m_width; }
    double height() const { return m_height; }
    double pictureHeight() const { return m_pictureHeight; }
    // The artwork is kept on the device while its uploads wait.
    bool waitingUpload() const;
    // Its thumbnail could not be shown (the file is gone, the download failed).
    bool pictureMissing() const { return m_pictureMissing; }
    // The like mark stands for the artwork's publish flag instead.
    virtual bool markIsPublish() const { return false; }

    UIPicture* cardImage;
    UILabel* textDate;
    UILabel* textName;
    UILabel* textLikes;
    UILabel* textDimension;
    UIButton* buttonFavOn;
    UIButton* buttonFavOff;
    UIButton* buttonImage;
    UIButton* buttonInfo;
    UIButton* buttonDelete;
    LoadImageFromURL* loadImageFromURL;
    // The selection mark of cards that can be selected; none here.
    UIView* iconSelected = nullptr;
    Artwork artwork;
    int index = 0;
    bool isFav = false;

    UIEvent<const Artwork&, int> onImageClicked;
    UIEvent<CardDiscover*, const Artwork&, int> onImageDeleted;
    UIEvent<const Artwork&> onFavOnClicked;
    UIEvent<const Artwork&> onFavOffClicked;
    UIEvent<const Artwork&> onInfoClicked;

signals:
    void layoutChanged();
    void uiUpdated();
    void pictureStateChanged();

private:
    void bindButtons();
    void pictureChanged();
    bool pictureShown() const;

    double m_width;
    double m_pictureHeight = 0;
    double m_height = TEXT_AREA_HEIGHT;
    QPointF m_position;
    std::optional<int> m_likeCount;
    Nearness m_nearness = Nearness::Off;
    QString m_requestedUrl;
    bool m_pictureMissing = false;
};

} // namespace Tavelo
