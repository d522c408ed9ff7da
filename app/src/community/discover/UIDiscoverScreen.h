#pragma once

#include "screens/gallery/UIMyArtScreen.h"

#include <vector>

namespace Tavelo {

// The community feed: every user's published artworks, newest first, in My
// Art's grid and cards, a page at a time on the document store's cursor.
// Likes, information, deletion of the user's own artworks and the viewer
// are My Art's; the viewer's window is taken from the cards fetched here.
class UIDiscoverScreen : public Tavelo::UIMyArtScreen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the scene manager")
    Q_PROPERTY(Tavelo::UIButton* adminButton MEMBER AdminButton CONSTANT)
public:
    static inline const QString RETRY_TEXT = QStringLiteral("Retry");
    // The administrators' curation screen.
    static inline const QString ADMIN_SCREEN = QStringLiteral("DiscoverScreenAdminOnly");

    explicit UIDiscoverScreen(QObject* parent = nullptr);

    void SetupButtons() override;
    // Empties artworkList too, so that it always holds the cards on screen.
    void ResetImageHolder() override;
    void SetDisplayArtworkList(int currnetPage, int pageSize) override;
    Routine PopulateImages(int currentPage, int pageSize) override;
    // Shown to administrators only: opens the curation screen.
    void OnAdminButton();
    QString title() const override { return QStringLiteral("Discover"); }
    // The last page asked for could not be fetched; the show-more button
    // asks for it again.
    bool pageFailed() const { return m_pageFailed; }

    UIButton* AdminButton;
    // Every artwork of the cards on screen, in fetch order (newest first).
    std::vector<Artwork> artworkList;

    // The sign-in reply said the user is an administrator.
    static bool signedInAsAdmin();

protected:
    std::vector<Artwork> tabArtworkList() const override;
    void updateEmptyState(bool likesFailed) override;
    // The feed shows published artworks only; curation shows all.
    virtual bool showsOnlyPublished() const { return true; }
    Routine FetchPage(int page, int size);
    // Nothing is placed and the same page is asked for again next time.
    void pageNotFetched(int page, const QString& error);

private:
    bool m_pageFailed = false;
};

} // namespace Tavelo
