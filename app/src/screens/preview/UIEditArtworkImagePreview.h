#pragma once

#include "ui/UIButton.h"
#include "ui/UIEvent.h"
#include "ui/UILabel.h"
#include "ui/UIPicture.h"
#include "ui/UIView.h"

#include <QObject>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

class LoadImageFromURL;

// One picture slot of the creating-artwork screen and of the viewer: the
// finished picture, or a "being created" placeholder with the job's status
// and (on the self-hosted route) its progress, a highlight frame and, where
// the slot has them, the two favourite buttons. The owning screen sizes the
// slot through `size`; the slot keeps its own display only, subscribers act
// on favourite changes.
class UIEditArtworkImagePreview : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a screen's controller")
    Q_PROPERTY(Tavelo::UIView* mask MEMBER mask CONSTANT)
    Q_PROPERTY(Tavelo::UIPicture* imageOutput MEMBER imageOutput CONSTANT)
    Q_PROPERTY(Tavelo::UIView* creatingImage MEMBER creatingImage CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* textStatusText MEMBER textStatusText CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* textProgressText MEMBER textProgressText CONSTANT)
    Q_PROPERTY(Tavelo::UIPicture* progressBar MEMBER progressBar CONSTANT)
    Q_PROPERTY(Tavelo::UIView* progressBarGroup MEMBER progressBarGroup CONSTANT)
    Q_PROPERTY(Tavelo::UIView* boundingBox MEMBER boundingBox CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonFavOn MEMBER buttonFavOn CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonFavOff MEMBER buttonFavOff CONSTANT)
    Q_PROPERTY(QSizeF size READ size NOTIFY sizeChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
public:
    enum class FavButtons { Absent, Present };

    explicit UIEditArtworkImagePreview(FavButtons favButtons = FavButtons::Absent,
                                       QObject* parent = nullptr);
    ~UIEditArtworkImagePreview() override;

    void setIsShowBoundingBox(bool isShow);
    // The caller sizes the slot; the picture's own size changes nothing here.
    void setDimension(int width, int height);
    void setImageReady(bool isReady);
    void SetIsFav(bool fav);
    void setImage(const QImage& texture);
    // Shows the picture behind `url` through the picture loader and cache,
    // loading at once.
    void loadImageFromUrl(const QString& url);
    QImage getImagePicture() const;
    void UpdateUI();

    // The slot's rectangle; the screen layout places the slot's item in it.
    QSizeF size() const { return m_size; }
    void setSize(const QSizeF& size);
    void setWidth(double width) { setSize({width, m_size.height()}); }
    void setHeight(double height) { setSize({m_size.width(), height}); }

    // Whether the layout shows the slot at all (a screen hides slots it has
    // nothing for).
    bool shown() const { return m_shown; }
    void setShown(bool shown);

    UIView* mask;
    UIPicture* imageOutput;
    UIView* creatingImage;
    UILabel* textStatusText;
    UILabel* textProgressText;
    UIPicture* progressBar;
    UIView* progressBarGroup;
    UIView* boundingBox;
    UIButton* buttonFavOn = nullptr;  // absent on slots without favourites
    UIButton* buttonFavOff = nullptr; // absent on slots without favourites
    UIEvent<> onFavOnClicked;
    UIEvent<> onFavOffClicked;

    bool isFav = false;
    bool isImageReady = false;
    int progress = 0;
    bool isShowBoundingBox = false;

signals:
    void sizeChanged();
    void shownChanged();

private:
    void bindFavButtons();
    void followJob();

    LoadImageFromURL* m_loader = nullptr;
    QSizeF m_size;
    bool m_shown = true;
};

} // namespace Tavelo
