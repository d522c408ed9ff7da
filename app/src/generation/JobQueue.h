#pragma once

#include "generation/GenerationJob.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// The user's jobs, newest first, and their stored list in the preference
// store: every job is stored from the moment the back end may hold it, so a
// restart finds it again. Ended jobs stay listed (up to KEPT_ENDED_JOBS) so
// that their outcome can still be seen. Owned by the pipeline; main thread
// only.
class JobQueue : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the pipeline")
    Q_PROPERTY(QList<QObject*> jobs READ jobObjects NOTIFY jobsChanged)
    Q_PROPERTY(int unfinishedCount READ unfinishedCount NOTIFY unfinishedCountChanged)

public:
    static constexpr const char* KEY_JOBS = "generationJobs";
    static constexpr int KEPT_ENDED_JOBS = 30;

    explicit JobQueue(QObject* parent = nullptr);

    // Puts the job first and stores the list.
    void add(GenerationJob* job);
    // Adds the stored jobs the queue does not hold yet, after the ones it
    // holds, and returns them; records that cannot be read are dropped with a
    // warning.
    QList<GenerationJob*> load();
    // Writes the list and commits the preference store: called on every
    // change of a job's status, so what is stored is what the user saw last.
    void store();
    // Writes the list without committing it: the next commit of the
    // preference store carries it, with whatever else it commits.
    void record();

    const QList<GenerationJob*>& list() const { return m_jobs; }
    GenerationJob* find(const QString& id) const;
    int unfinishedCount() const;
    // The oldest self-hosted job waiting for its turn; none while another
    // self-hosted job is sent or running (that route runs one at a time).
    GenerationJob* nextSelfHostedTurn() const;

signals:
    // A job came or went (not when one moved on: its rows follow it).
    void jobsChanged();
    void unfinishedCountChanged();

private:
    QList<QObject*> jobObjects() const;
    void adopt(GenerationJob* job);
    // Forgets the oldest ended jobs beyond KEPT_ENDED_JOBS.
    void trim();

    QList<GenerationJob*> m_jobs; // newest first
};

} // namespace Tavelo
