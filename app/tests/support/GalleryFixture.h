#pragma once

#include "core/AnalyticsManager.h"
#include "screens/gallery/UIMyArtScreen.h"
#include "support/PipelineFixture.h"

#include <QDateTime>
#include <vector>

namespace Tavelo::Testing {

// My Art on the real servers with a guest signed in: the gallery and the
// viewer registered, stand-ins for the screens the gallery leads to, and
// stored artworks whose pictures are real JPEG files in the data folder.
class GalleryFixture : public PipelineFixture {
protected:
    GalleryFixture();
    ~GalleryFixture() override;

    // Servers and modules up, a guest signed in.
    void startUp();

    // An artwork as the store keeps it once uploaded: storage addresses
    // whose file names are the picture files written in the data folder.
    // Newer for a higher `minute`.
    Artwork uploadedArtwork(const QString& id, int minute, int width = 512, int height = 512);
    // `count` of them ("art-00" oldest ...), stored as the artwork list;
    // their shapes take turns between square, portrait and landscape.
    std::vector<Artwork> storeArtworks(int count);
    // Through the artwork store, with its real uploads: its id.
    QString addThroughStore(int width, int height);

    // Loads My Art and waits for its first page and, unless the cloud is
    // known to be down, the page's like counts.
    UIMyArtScreen* openGallery(bool cloudUp = true);
    UIMyArtScreen* gallery() const;
    // Until the page being added is there.
    bool waitForPage(UIMyArtScreen& screen);
    // Until no card of the screen is still loading its thumbnail.
    bool waitForThumbnails(UIMyArtScreen& screen);
    bool likeCountsShown(const UIMyArtScreen& screen) const;
    // Ids of the cards in their running order.
    static QStringList cardIds(const UIMyArtScreen& screen);
    QStringList notificationTitles(const UIMyArtScreen& screen) const;
    // Whether the download link still opens a picture.
    bool opens(const QString& url);
    // Signs in a further guest on the same server and likes the artwork as
    // that user, through the cloud's own routes.
    void likeAsAnotherUser(const QString& artworkId);

    QPointer<AnalyticsManager> analytics;
};

} // namespace Tavelo::Testing
