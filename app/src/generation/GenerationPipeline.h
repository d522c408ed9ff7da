#pragma once

#include "generation/AiData.h"
#include "generation/Artwork.h"
#include "generation/GenerationJob.h"
#include "generation/JobQueue.h"
#include "generation/ReplyLimits.h"
#include "generation/ReplyPictures.h"
#include "generation/RequestType.h"
#include "platform/Routine.h"
#include "platform/WebRequest.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <vector>

namespace Tavelo {

class AppManager;

// Turns a saved prompt configuration into a job on the generation back end,
// follows the job to its end and turns its pictures into files, preview
// entries and artworks. One instance, alive for the whole run; main thread
// only.
//
// Two routes, chosen per job by the remote switch "ns_game_is_local_docker":
// the hosted job service (queue, then a status poll every 3 seconds) and the
// self-hosted diffusion server (one request answered when the job is done,
// beside it a progress poll every 3 seconds). The self-hosted route runs the
// user's jobs one after another: a later one waits in the app until the one
// before has ended.
//
// Every job lives in the job queue with its own copy of its configuration,
// and its routines are its own. The job the creating-artwork screen follows
// (the shown one) also publishes its progress and outcome in AppManager's job
// fields and its state; "Keep working" lets it go on unshown, and a job that
// ends unshown lands its pictures as artworks without touching the viewer.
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

    // Starts a job of that type from a copy of AppManager's configuration of
    // the type, shown on the creating-artwork screen; returns at once.
    void GenerateImage(RequestType requestType);
    // Writes the decoded pictures of a finished job (ReplyPictures::decode)
    // with their thumbnails, fills the preview window and keeps them as
    // artworks, with AppManager's configuration of the type.
    void HandleResponseComplete(RequestType requestType, const ReplyPictures::Decoded& decoded);

    JobQueue* jobs() const { return m_jobs; }
    // The job the creating-artwork screen follows; none after "Keep working".
    GenerationJob* shownJob() const { return m_shown; }
    // The shown job goes on unshown; AppManager leaves the creating state.
    void keepWorking();
    // Stops a job that has not ended: a waiting one at once, one the back end
    // holds through its cancel call. One that had finished keeps its pictures.
    void cancel(GenerationJob* job);
    // A new job from a failed one's configuration, unshown.
    void retry(GenerationJob* job);
    // Opens a finished job's artworks in the viewer.
    void open(GenerationJob* job);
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
    // replyLimits.replyBytes. `stillWanted`, when given, is asked once the
    // token is there: false sends nothing (`call` then holds no request).
    Routine PostWithFreshToken(QString path, QByteArray body, Call& call,
                               std::function<bool()> stillWanted = {});
    // Logs a failed call (the request's description, then the error text)
    // and keeps the description in "error.txt" when asked.
    static void logFailure(const Call& call, bool writeFile);

    // True while the running job's status polls get no answer from the back
    // end; the polls go on, and the first answer clears it.
    bool serverUnreachable() const { return m_serverUnreachable; }

    static inline const QString CANCEL_TOO_LATE_NOTE =
        QStringLiteral("Finished before the cancel arrived: its pictures are kept");
    static inline const QString CANCEL_UNREACHED_NOTE =
        QStringLiteral("The cancel did not reach the back end; the job goes on");

signals:
    void serverUnreachableChanged();

private:
    // A sign-in's jobs are followed once AppManager holds the user; the wait
    // is the one routine the pipeline owns itself (a job owns its others).
    void signedIn(const QString& uid);
    Routine FollowJobsOnceHeld(QString uid);
    // Stops following the jobs (and a sign-in's wait); they stay listed.
    void signedOut();
    // Follows each unfinished job again, as if the app had never closed (the
    // first time in a run, from the stored list); runs when a user has
    // signed in and AppManager holds them, and again after a sign-out and
    // the next sign-in. A job the back end does not list among the user's
    // is no longer available, without a poll of its own.
    Routine ResumeStoredJobs();
    // The ids of the user's jobs the back end lists (GET jobs) into
    // `listed`; none when the list cannot be had (a back end without the
    // route, no answer), and each job's own poll then tells.
    Routine ListBackEndJobs(std::optional<QSet<QString>>& listed);
    // PostWithFreshToken, or a GET without a body.
    Routine RequestWithFreshToken(QString path, std::optional<QByteArray> body, Call& call,
                                  std::function<bool()> stillWanted);
    // Sends the job now, or leaves it waiting for its turn on the self-hosted
    // route.
    void startJob(GenerationJob* job);
    // The next self-hosted job whose turn it is, sent.
    void startNextSelfHostedTurn();
    Routine MakeAPIRequestRunpod(GenerationJob* job);
    // `failedPolls`: polls in a row before this one that got no readable answer.
    Routine CheckProgressRunpod(GenerationJob* job, double delay, int failedPolls);
    void pollFailed(GenerationJob* job, const QString& error, int failedPolls);
    Routine MakeAPIRequestLocal(GenerationJob* job);
    Routine CheckProgressLocal(GenerationJob* job, double delay);
    // A self-hosted job whose request the app no longer holds (it was sent
    // before a restart): its result is asked for by the app's id.
    Routine CheckResultLocal(GenerationJob* job, double delay, int failedPolls);
    Routine CancelHosted(GenerationJob* job);
    Routine CancelLocal(GenerationJob* job);
    // The job request of either route: clears the task id, builds and writes
    // the job, posts it with a fresh token. A job that cannot be built or
    // sent ends failed ("error.txt" written for a failed request), one the
    // user cancelled meanwhile ends cancelled (never sent when the cancel
    // came while the token was on its way); `call` has a reply to read only
    // when it succeeded.
    Routine SendJob(GenerationJob* job, const char* path, Call& call);
    // A job service's reply (hosted, or a self-hosted result) read off the
    // main thread into `reply`; none, logged, when it cannot be read. The
    // call lets go of the reply's text.
    static Routine ReadJobReply(Call& call, std::optional<AiData::RunpodResponseData>& reply);
    // A status the back end reported for a job (from a hosted poll or a
    // self-hosted result): queued, running, or its end. `poll` follows the
    // job on when it has not ended.
    Routine FollowStatus(GenerationJob* job, AiData::RunpodResponseData reply,
                         std::function<void()> poll);
    // The pictures of a finished job decoded off the main thread, then kept;
    // the job ends finished, or failed when not one of them can be used.
    Routine FinishJob(GenerationJob* job, AiData::StableDiffusionImageData data);
    // The artworks of a job that ended unshown, on their own files, for the
    // caller to keep; the viewer's files are left alone.
    std::vector<Artwork> unshownArtworks(GenerationJob* job, const ReplyPictures::Decoded& decoded);
    // The shared part of HandleResponseComplete: the pictures written, the
    // preview list filled, and the artworks they became under `config` (on
    // their own files) returned for the caller to keep.
    std::vector<Artwork> keepPictures(const PromptConfig& config,
                                      const ReplyPictures::Decoded& decoded, GenerationJob* job);

    // Builds the job's record, logs it and writes "request.txt"; none (the
    // job already failed) when it cannot be built.
    std::optional<QByteArray> jobBody(GenerationJob* job);
    // A poll or cancel body of the hosted route for the job.
    static QByteArray hostedCallBody(const GenerationJob* job, const char* apiName);
    // A result or cancel body of the self-hosted route for the job.
    static QByteArray localCallBody(const GenerationJob* job, const char* apiName);
    // The job's status changed: stored, and shown when it is the shown one.
    void changed(GenerationJob* job);
    // The job's status in AppManager's fields when it is the shown one.
    void publish(GenerationJob* job);
    // A job's end: stored, the screen told when it is the shown one, and
    // the next self-hosted job started.
    void ended(GenerationJob* job);
    // The job's end as failed with `message` (CREATE_IMAGE_ERROR when shown).
    void fail(GenerationJob* job, const QString& message);
    void cancelled(GenerationJob* job);
    // The back end no longer has the job, or it is another account's.
    void unavailable(GenerationJob* job);
    void setServerUnreachable(GenerationJob* job, bool unreachable);

    static inline QPointer<GenerationPipeline> s_instance;
    JobQueue* m_jobs;
    QPointer<GenerationJob> m_shown;
    bool m_serverUnreachable = false;
    // Whether the unfinished jobs are followed (someone is signed in and
    // they were taken up), and whether the stored list was read this run.
    bool m_following = false;
    bool m_storeRead = false;
    int m_signedInListener = 0;
    int m_signedOutListener = 0;
};

} // namespace Tavelo
