#pragma once

#include "generation/PromptConfig.h"
#include "generation/RequestType.h"
#include "platform/Json.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace Tavelo {

// One job the user started: its own copy of the configuration it was started
// with, where it runs, the back end's id of it and how far it got. The
// pipeline's routines of a job are owned by it, so that cancelling or
// forgetting the job stops them. Main thread only.
class GenerationJob : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the job queue")
    Q_PROPERTY(QString promptStart READ promptStart CONSTANT)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(int progress READ progress NOTIFY changed)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY changed)
    Q_PROPERTY(QString thumbnailUrl READ thumbnailUrl NOTIFY changed)
    Q_PROPERTY(bool canOpen READ canOpen NOTIFY changed)
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)
    Q_PROPERTY(bool canCancel READ canCancel NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)

public:
    enum class Status {
        Waiting,     // held by the app until the job before it ends
        Sent,        // on its way to the back end
        Queued,      // in the back end's queue
        Running,     // being painted
        Finished,    // its pictures are artworks
        Failed,      // ended without pictures, with a message
        Cancelled,   // stopped by the user; its pictures never land
        Unavailable, // the back end no longer knows it (or it is another account's)
    };
    Q_ENUM(Status)

    // A job of the app's own making: the id doubles as the self-hosted
    // route's job id, which the back end keeps its result under.
    GenerationJob(PromptConfig config, bool selfHosted, QObject* parent = nullptr);

    // The stored form, and back; none for a record that cannot be read.
    Json toJson() const;
    static GenerationJob* fromJson(const Json& record, QObject* parent);

    const QString& id() const { return m_id; }
    const PromptConfig& config() const { return m_config; }
    RequestType requestType() const { return m_config.requestType; }
    bool selfHosted() const { return m_selfHosted; }
    QDateTime createdAt() const { return m_createdAt; }

    // The hosted job service's id of the job; empty until it answered.
    const QString& remoteId() const { return m_remoteId; }
    void setRemoteId(const QString& id) { m_remoteId = id; }
    // The hosted endpoint the job went to (its polls must name it).
    const QString& endpoint() const { return m_endpoint; }
    void setEndpoint(const QString& endpoint) { m_endpoint = endpoint; }

    Status status() const { return m_status; }
    // Not ended: waiting, sent, queued or running.
    bool unfinished() const;
    // The place in the back end's queue (1 is next); 0 when not known.
    int position() const { return m_position; }
    void setStatus(Status status, int position = 0);
    // Percent; it never goes down while the job runs, whatever a poll says,
    // because the server's progress restarts for each picture of a batch.
    int progress() const { return m_progress; }
    void raiseProgress(int percent);
    const QString& error() const { return m_error; }
    void setFailed(const QString& error);
    // A line said beside the status ("The job had finished before …").
    const QString& note() const { return m_note; }
    void setNote(const QString& note);
    bool cancelRequested() const { return m_cancelRequested; }
    void setCancelRequested() { m_cancelRequested = true; }

    // The record a job waiting for its turn is sent with: made when it was
    // started, because the picture files it sends are the form's and may be
    // replaced meanwhile. Not stored: after a restart it is made again.
    void keepBody(QByteArray body) { m_body = std::move(body); }
    std::optional<QByteArray> takeBody() { return std::exchange(m_body, std::nullopt); }

    // The artworks the job's pictures became, and the first one's thumbnail.
    const QStringList& artworkIds() const { return m_artworkIds; }
    void addArtwork(const QString& id, const QString& thumbnailUrl);

    QString promptStart() const;
    QString statusText() const;
    bool showsProgress() const;
    QString thumbnailUrl() const { return m_thumbnailUrl; }
    bool canOpen() const { return m_status == Status::Finished && !m_artworkIds.isEmpty(); }
    bool canRetry() const { return m_status == Status::Failed; }
    bool canCancel() const { return unfinished() && !m_cancelRequested; }
    bool failed() const { return m_status == Status::Failed || m_status == Status::Unavailable; }

    // How much of the prompt a job's line shows; longer ones are cut at a word.
    static constexpr int PROMPT_START_CHARS = 48;

signals:
    void changed();

private:
    GenerationJob(QString id, PromptConfig config, bool selfHosted, QDateTime createdAt,
                  QObject* parent);

    QString m_id;
    PromptConfig m_config;
    bool m_selfHosted;
    QDateTime m_createdAt;
    QString m_remoteId;
    QString m_endpoint;
    Status m_status = Status::Waiting;
    int m_position = 0;
    int m_progress = 0;
    QString m_error;
    QString m_note;
    bool m_cancelRequested = false;
    QStringList m_artworkIds;
    QString m_thumbnailUrl;
    std::optional<QByteArray> m_body;
};

} // namespace Tavelo
