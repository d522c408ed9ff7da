#pragma once

#include "generation/AiData.h"
#include "generation/Artwork.h"
#include "generation/ReplyLimits.h"
#include "generation/ReplyPictures.h"
#include "generation/RequestType.h"
#include "platform/Routine.h"
#include "platform/WebRequest.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

namespace Tavelo {

class AppManager;

// Turns a saved prompt configuration into a job on the generation back end,
// follows the job to its end and turns its pictures into files, preview
// entries and artworks. The job's progress and outcome are published in
// AppManager's job fields and its state. One instance, alive for the whole
// run; main thread only.
//
// Two routes, chosen per job by the remote switch "ns_game_is_local_docker":
// the hosted job service (queue, then a status poll every 3 seconds) and the
// self-hosted diffusion server (one request answered when the job is done,
// beside it a progress poll every 3 seconds).
//
// A new job stops the routines of the one before, so a late reply of an
// earlier job never lands on the fields of a newer one.
class GenerationPipeline : public QObject {
    Q_OBJECT
public:
    static constexpr double POLL_DELAY_SECONDS = 3;
    // How long a request waits for a fresh ID token before it fails.
    static constexpr double TOKEN_WAIT_SECONDS = 30;
    // Hosted status polls failing in a row before the job counts as lost
    // (a minute at one poll every 3 seconds).
    static constexpr int MAX_FAILED_POLLS = 20;
    static inline const QString REQUEST_FILE = QStringLiteral("request.txt");
    static inline const QString ERROR_FILE = QStringLiteral("error.txt");
    static inline const QString LOCAL_DOCKER_KEY = QStringLiteral("ns_game_is_local_docker");

    // The first one becomes instance(); a second one removes itself.
    explicit GenerationPipeline(QObject* parent = nullptr);
    ~GenerationPipeline() override;
    static GenerationPipeline* instance();

    // Starts a job of that type from AppManager's configuration of the type;
    // returns at once.
    void GenerateImage(RequestType requestType);
    // Writes the decoded pictures of a finished job (ReplyPictures::decode)
    // with their thumbnails, fills the preview window and keeps them as
    // artworks.
    void HandleResponseComplete(RequestType requestType, const ReplyPictures::Decoded& decoded);
    // Whether a finished job of that type shows its input picture in front
    // of its results.
    static bool ShowsInputPicture(RequestType requestType);

    // Refills AppManager's preview window (the artworks the viewer pages
    // through) from its _loadedArtworkList, or from `artworkList`, which
    // becomes the loaded list.
    void loadMyArtworkAsPreview(int startIndex, int count, int pointToIndex);
    void loadMyArtworkAsPreview(std::vector<Artwork> artworkList, int startIndex, int count,
                                int pointToIndex);

    // What the pipeline reads of a reply at most (tests lower the bounds).
    ReplyLimits replyLimits;

    // What one request with a fresh token ended in.
    struct Call {
        std::optional<WebRequest> request; // none when no token arrived
        QString error;                     // the transport's or the token's error text
        bool succeeded() const;
        // The back end answered at all (an error status is an answer).
        bool reachedServer() const;
    };

    // The token step, then the POST to `path` under the back end's base URL;
    // the outcome lands in `call`. The reply is refused past
    // replyLimits.replyBytes.
    Routine PostWithFreshToken(QString path, QByteArray body, Call& call);
    // Logs a failed call (the request's description, then the error text)
    // and keeps the description in "error.txt" when asked.
    static void logFailure(const Call& call, bool writeFile);

    // True while the running job's status polls get no answer from the back
    // end; the polls go on, and the first answer clears it.
    bool serverUnreachable() const { return m_serverUnreachable; }

signals:
    void serverUnreachableChanged();

private:
    Routine MakeAPIRequestRunpod(RequestType requestType);
    // `failedPolls`: polls in a row before this one that got no readable answer.
    Routine CheckProgressRunpod(RequestType requestType, double delay, int failedPolls);
    void pollFailed(RequestType requestType, const QString& error, int failedPolls);
    Routine MakeAPIRequestLocal(RequestType requestType);
    Routine CheckProgressLocal(RequestType requestType, double delay);
    // The job request of either route: clears the task id, builds and writes
    // the job, posts it with a fresh token. A job that cannot be built or
    // sent ends in the error state ("error.txt" written for a failed request);
    // `call` has a reply to read only when it succeeded.
    Routine SendJob(RequestType requestType, const char* path, Call& call);
    // The pictures of a finished job decoded off the main thread, then kept;
    // the job ends in EDITING_IMAGE, or in CREATE_IMAGE_ERROR when not one of
    // them can be used.
    Routine FinishJob(RequestType requestType, AiData::StableDiffusionImageData data);

    // Builds the configuration's job record, logs it and writes "request.txt";
    // none (the state already set to the error) when it cannot be built.
    std::optional<QByteArray> jobBody(RequestType requestType);
    bool isCreatingImage() const;
    // The job's end in CREATE_IMAGE_ERROR with `message` shown.
    void fail(const QString& message);
    void setServerUnreachable(bool unreachable);

    // How many pictures the job sent last comes back with at most.
    std::size_t _picturesOfJob = 1;
    static inline QPointer<GenerationPipeline> s_instance;
    bool m_serverUnreachable = false;
};

} // namespace Tavelo
