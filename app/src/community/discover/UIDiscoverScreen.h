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

    explicit UIDiscoverScreen(QObject* parent = nullptr);

    void SetupButtons() override;
    // Empties artworkList too, so that it always holds the cards on screen.
    void ResetImageHolder() override;
    void SetDisplayArtworkList(int currnetPage, int pageSize) override;
    Routine PopulateImages(int currentPage, int pageSize) override;
    // Shown to administrators only; the curation screen it will lead to is
    // not part of the app yet.
    void OnAdminButton();
    QString title() const override { return QStringLiteral("Discover"); }
    // The last page asked for could not be fetched; the show-more button
    // asks for it again.
    bool pageFailed() const { return m_pageFailed; }

    UIButton* AdminButton;
    // Every artwork of the cards on screen, in fetch order (newest first).
    std::vector<Artwork> artworkList;

protected:
    std::vector<Artwork> tabArtworkList() const override;
    void updateEmptyState(bool likesFailed) override;

private:
    Routine FetchPage(int page, int size);

    bool m_pageFailed = false;
};

} // namespace Tavelo
