#pragma once

#include "generation/Artwork.h"
#include "platform/Picture.h"
#include "platform/Routine.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace Tavelo {

class UserData;

// The artworks the user keeps: their picture files in the private data
// folder, the stored list "artworkList" and the cloud copies (files and
// documents). One instance, alive for the whole run. Main thread only.
//
// An artwork goes into the list with its local file:// addresses before its
// uploads start, so that no end of the process loses it; a finished upload
// gives its entry the cloud addresses. Uploads that fail are tried again
// when a user signs in (so at the next start), after any later upload
// succeeds (the network is back) and every RETRY_SECONDS while some are
// waiting. Its document is written once both files are uploaded.
class ArtworkStore : public QObject {
    Q_OBJECT
public:
    static constexpr const char* KEY_ARTWORK_LIST = "artworkList";
    // Where a stored list that cannot be read is kept aside.
    static constexpr const char* KEY_UNREADABLE_ARTWORK_LIST = "artworkList_unreadable";
    static constexpr double RETRY_SECONDS = 60;

    // The first one becomes instance(); a second one removes itself.
    explicit ArtworkStore(QObject* parent = nullptr);
    ~ArtworkStore() override;
    static ArtworkStore* instance();

    // A fresh list on every read. A value that does not parse is moved to
    // KEY_UNREADABLE_ARTWORK_LIST with a warning and the list starts empty.
    std::vector<Artwork> myArtworkList();
    // Stores the whole list and flushes the preference store at once.
    void setMyArtworkList(const std::vector<Artwork>& artworks);

    // The artwork's own copies of its picture and thumbnail, as "file://"
    // addresses: files that only deleting the artwork removes.
    struct OwnFiles {
        QString imageUrl;
        QString thumbnailUrl;
    };
    // Copies the two picture files under the artwork's names, then records
    // and uploads it (keepArtworks). A missing source file means no artwork
    // (none).
    std::optional<OwnFiles> AddMyArtwork(const QString& id, QString image_url,
                                         QString thumbnail_url, int width, int height, int seed,
                                         const PromptConfig& promptConfig, bool publish);
    // The signed-in user's artwork on its own copies of the two picture files
    // (file:// addresses); none when a source file is missing. Not recorded.
    std::optional<Artwork> ownCopy(const QString& id, const QString& image_url,
                                   const QString& thumbnail_url, int width, int height, int seed,
                                   const PromptConfig& promptConfig, bool publish);
    // Records the artworks in the stored list as they are (an entry of the
    // same id is replaced, never doubled) and commits the preference store,
    // with whatever else is pending there, before their uploads start.
    void keepArtworks(const std::vector<Artwork>& artworks);
    void UploadToCloudStorageAndSaveToStore(Artwork artwork);

    // Imports a picture file of the device as a published artwork with the
    // settings it carries. `done` is called once, on the main thread: with an
    // empty text when the artwork was made, else with why nothing was.
    using ImportDone = std::function<void(const QString& failure)>;
    void HandleLocalFile(const QString& filename, ImportDone done = {});
    // The most a picture file to import may hold: its base64 text must fit
    // the back end's request bodies (32 MiB).
    static constexpr qint64 MAX_IMPORT_FILE_BYTES = qint64(20) << 20;

    // Asks a diffusion server for the settings the picture carries: the
    // self-hosted one directly when the remote switch says so, else through
    // the back end's relay with the user's token. Ends in
    // HandlePngInfoResponse, or in `done` with why not.
    Routine MakePngInfoRequest(QString imageInputPath, QString id, QString imageUrl,
                               QString thumbnailUrl, int width, int height, ImportDone done);
    // Reads the server's reply and records the picture as a published
    // artwork; empty when it was, else why not.
    QString HandlePngInfoResponse(const QString& imageInputPath, const QByteArray& responseJson,
                                  const QString& id, const QString& imageUrl,
                                  const QString& thumbnailUrl, int width, int height);

    // Starts the uploads of the signed-in user's artworks that still have
    // local addresses (none while an upload of theirs is under way).
    void retryPendingUploads(const QString& uid);
    int uploadsUnderWay() const { return int(m_uploading.size()); }

private:
    // The artwork's entry is in the list already; its uploads replace it.
    void upload(Artwork artwork);
    void uploaded(const Artwork& artwork);
    void uploadFailed(const Artwork& local, const QString& message);
    void scheduleRetry(const QString& uid);
    Routine RetryLater(QString uid);
    QString signedInUid() const;

    static inline QPointer<ArtworkStore> s_instance;
    QSet<QString> m_uploading; // artwork ids
    bool m_retryScheduled = false;
    int m_loginListener = 0;
    // The last text read and its artworks: reading the same text again
    // costs a copy, not a parse.
    QString m_parsedText;
    std::vector<Artwork> m_parsedList;
};

} // namespace Tavelo
