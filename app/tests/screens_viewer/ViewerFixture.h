#pragma once

#include "platform/share/PhotoAlbum.h"
#include "screens/gallery/UIEditArtworkScreen.h"
#include "screens/generate/creating/UICreatingArtworkScreen.h"
#include "support/PipelineFixture.h"
#include "ui/share/ShareSheet.h"

#include <QColor>
#include <QStringList>
#include <optional>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace Tavelo::Testing {

// A share sheet that records what it was asked and reports a chosen result.
class RecordingShareSheet final : public ShareSheet {
public:
    void share(QObject*, const ShareRequest& request, OnResult onResult) override {
        requests.push_back(request);
        onResult(result);
    }
    ShareResult result = ShareResult::Shared;
    std::vector<ShareRequest> requests;
};

// A photo album whose saves fail.
class FailingPhotoAlbum final : public PhotoAlbum {
public:
    void SaveImageToGallery(const QByteArray&, const QString&, const QString&,
                            OnSaved onSaved) override {
        onSaved(false, QStringLiteral("the album is full"));
    }
};

// The viewer and the creating-artwork screen on the real servers with a guest
// signed in: both scenes registered, stand-ins for the screens they hand
// over to, and artworks whose pictures are real JPEG files in the data folder.
class ViewerFixture : public PipelineFixture {
protected:
    ViewerFixture();
    ~ViewerFixture() override;

    // Servers and modules up, a guest signed in.
    void startUp(bool localDocker = false, int stepMs = 1, Json endpoints = {});
    void setRemoteValues(const QHash<QString, QString>& values);

    // An artwork whose picture and thumbnail are JPEG files of that size.
    Artwork artwork(const QString& id, int width, int height, int batchSize = 1,
                    QColor colour = QColor(90, 140, 200));
    std::vector<Artwork> artworks(int count, int width = 512, int height = 512, int batchSize = 1);

    // Fills the preview list, sets the state and loads the viewer alone; waits
    // until it has shown the list (or, when the likes cannot be fetched, for
    // the fetch to end).
    UIEditArtworkScreen* openViewer(std::vector<Artwork> list, int index,
                                    AppManager::State state = AppManager::State::EDITING_IMAGE);
    UIEditArtworkScreen* viewer() const;
    UICreatingArtworkScreen* creatingScreen() const;
    // Every shown slot's picture is there.
    bool picturesShown(const UIEditArtworkScreen& screen) const;
    QStringList notificationTexts(const UINotifications& notifications) const;
    bool loggedInfo(const QString& text) const;
    bool loggedErrorStartingWith(const QString& start) const;
    static inline const QString LIKES_FAILED =
        QStringLiteral("The viewer cannot fetch the liked artworks");

    RecordingShareSheet shareSheet;
    QTemporaryDir pictures;
    std::optional<DesktopPhotoAlbum> album;
    QPointer<AnalyticsManager> analytics;
};

} // namespace Tavelo::Testing
