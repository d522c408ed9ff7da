#pragma once

#include "core/BottomNagivation.h"
#include "generation/Artwork.h"
#include "platform/Routine.h"
#include "platform/Task.h"
#include "screens/gallery/CardDiscover.h"
#include "screens/gallery/ScrollSaver.h"
#include "ui/DialogOpener.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UINotifications.h"
#include "ui/UIScrollView.h"
#include "ui/UIView.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace Tavelo {

// My Art: the user's own artworks as cards of varying height packed into
// columns (each card goes under the shortest column), newest first, a page
// of 20 at a time; a tab row switches between all of them and the liked
// ones. A card opens the viewer on top of the gallery, and offers like,
// information and delete. The Discover feed and the curation screen derive
// from it and replace its virtual operations.
//
// Positions are local to the holder of the cards: x from its left edge, y
// from its top edge and upwards positive, so cards have negative y; the
// layout draws a card at (x, -y).
class UIMyArtScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the scene manager")
    Q_PROPERTY(Tavelo::BottomNagivation* navigation MEMBER bottomNavigation CONSTANT)
    Q_PROPERTY(Tavelo::UIScrollView* mainContentScrollView MEMBER MainContentScrollView CONSTANT)
    Q_PROPERTY(QList<Tavelo::CardDiscover*> cards READ cards NOTIFY cardsChanged)
    Q_PROPERTY(Tavelo::UIButton* showMoreButton READ showMoreButton NOTIFY showMoreChanged)
    Q_PROPERTY(QPointF showMorePosition READ showMorePosition NOTIFY showMoreChanged)
    Q_PROPERTY(QSizeF holderSize READ holderSize NOTIFY holderSizeChanged)
    Q_PROPERTY(QSizeF holderArea READ holderArea WRITE setHolderArea NOTIFY holderAreaChanged)
    Q_PROPERTY(QList<Tavelo::UIButton*> activeTabs READ activeTabs CONSTANT)
    Q_PROPERTY(QList<Tavelo::UIButton*> inactiveTabs READ inactiveTabs CONSTANT)
    Q_PROPERTY(bool inputEnabled READ inputEnabled NOTIFY inputEnabledChanged)
    Q_PROPERTY(Tavelo::UINotifications* uiNotifications MEMBER uiNotifications CONSTANT)
    Q_PROPERTY(Tavelo::UIView* emptyState MEMBER emptyState CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* textEmptyTitle MEMBER textEmptyTitle CONSTANT)
    Q_PROPERTY(Tavelo::UILabel* textEmptyMessage MEMBER textEmptyMessage CONSTANT)
    Q_PROPERTY(Tavelo::UIButton* buttonFirstPicture MEMBER buttonFirstPicture CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
public:
    enum class Tab { ALL = 0, LIKE = 1 };
    Q_ENUM(Tab)

    static constexpr double CARD_WIDTH = 184;
    static constexpr double SHOW_MORE_HEIGHT = 44;
    // The phone window less the top bar, the tabs and the bottom bar, until
    // the layout reports its own.
    static constexpr QSizeF DEFAULT_HOLDER_AREA{412, 739};
    static inline const QString SHOW_MORE_NAME = QStringLiteral("ButtonShowMore");

    explicit UIMyArtScreen(QObject* parent = nullptr);
    ~UIMyArtScreen() override;

    // What the screen does once it has started (tests call it by hand).
    virtual void Start();
    virtual void SetupButtons();
    virtual void ResetImageHolder();
    // Fills displayArtworkList with one page and clears networkPending
    // (at once or later).
    virtual void SetDisplayArtworkList(int currnetPage, int pageSize);
    virtual Routine PopulateImages(int currentPage, int pageSize);
    // A new, empty card of this screen's kind on the card holder.
    virtual CardDiscover* makeCard();
    virtual void OnImageClicked(const Artwork& artwork, int index);
    virtual void onEditArtworkScreenUnloaded();
    virtual void OnFavOnClicked(const Artwork& artwork);
    virtual void OnFavOffClicked(const Artwork& artwork);

    void UpdateTabsUI();
    Q_INVOKABLE void OnInactiveTab(int tab);
    void AddMoreButton();
    void RemoveMoreButton();
    Q_INVOKABLE void ShowMoreRecords();
    static int GetHighestColumn(const std::vector<float>& colMaxY);
    static int GetLowestColumn(const std::vector<float>& colMaxY);
    // The raw vertical position (below 0 while pulled past the bottom).
    Q_INVOKABLE void OnScrollValueChanged(float normalizedPosition);
    Q_INVOKABLE void OnGenerateButton();
    void OnMyArtButton();
    void OnDiscoverButton();
    void OnImageDeleted(CardDiscover* cardDiscover, const Artwork& artwork, int index);
    // Gone from every place that stores it: false (and the user told) when
    // the document store could not be reached, and then nothing is removed.
    Task<bool> DoDeleteImage(const Artwork& artwork);
    void OnInfoClicked(const Artwork& artwork);

    // Which part of the holder is on screen (from its top edge, downwards):
    // cards on or near it load their thumbnails.
    Q_INVOKABLE void setViewport(double top, double height);

    QList<CardDiscover*> cards() const;
    UIButton* showMoreButton() const;
    QPointF showMorePosition() const;
    QSizeF holderSize() const { return m_holderSize; }
    QSizeF holderArea() const { return m_holderArea; }
    void setHolderArea(const QSizeF& area);
    QList<UIButton*> activeTabs() const { return ActiveTabs; }
    QList<UIButton*> inactiveTabs() const { return InactiveTabs; }
    bool inputEnabled() const { return m_inputEnabled; }
    virtual QString title() const { return QStringLiteral("My Art"); }
    // The rebuild and its first page are done (or stopped).
    bool gridSettled() const { return m_gridSettled; }

    BottomNagivation* bottomNavigation;
    UIScrollView* MainContentScrollView;
    // The cards and the show-more button are its children.
    QObject* imageHolder;
    double cardTemplateWidth = CARD_WIDTH;
    ScrollSaver* imageScrollSaver;
    QPointF padding{16, 16};
    QPointF spacing{12, 12};
    QList<UIButton*> ActiveTabs;
    QList<UIButton*> InactiveTabs;
    DialogTemplate popupConfirm = QStringLiteral("PopupConfirm.qml");
    DialogTemplate popupImageInfo = QStringLiteral("PopupImageInfo.qml");
    UINotifications* uiNotifications;
    UIView* emptyState;
    UILabel* textEmptyTitle;
    UILabel* textEmptyMessage;
    UIButton* buttonFirstPicture;

    std::vector<Artwork> displayArtworkList;
    float imageHolderWidth = 0;
    float imageHolderHeight = 0;
    Tab currentTab = Tab::ALL;
    QStringList likedArtwork;
    float nextX = 0;
    float nextY = 0;
    std::vector<float> colMaxY;
    int currentPage = 0;
    int pageSize = 20;
    int index = 0;
    float alignMargin = 0;
    bool networkPending = false;
    bool isLoadingData = false;

signals:
    void cardsChanged();
    void showMoreChanged();
    void holderSizeChanged();
    void holderAreaChanged();
    void inputEnabledChanged();

protected:
    // The list the current tab shows, newest first: all artworks, or the
    // liked ones.
    virtual std::vector<Artwork> tabArtworkList() const;
    QString signedInUid() const;
    void setInputEnabled(bool enabled);
    // The routines of the grid being built: a rebuild stops them.
    QObject* gridRoutines() const { return m_gridRoutines; }
    virtual void updateEmptyState(bool likesFailed);

private:
    Routine ResetRoutine();
    Routine FavRoutine(Artwork artwork, bool liked);
    Routine DeleteRoutine(Artwork artwork, Task<bool> done);
    Routine ConfirmedDeletion(Artwork artwork);
    Routine FollowUploads();
    Routine ReadLikeCounts(QStringList artworkIds);
    void placeCard(CardDiscover* card);
    void growHolderTo(float bottom);
    void updateNearness();
    void deleteHolderChildren();

    QSizeF m_holderArea = DEFAULT_HOLDER_AREA;
    QSizeF m_holderSize;
    double m_viewportTop = 0;
    double m_viewportHeight = DEFAULT_HOLDER_AREA.height();
    bool m_inputEnabled = true;
    bool m_viewerOpening = false;
    bool m_gridSettled = false;
    QObject* m_gridRoutines;
};

} // namespace Tavelo
