/*
 * Holds the generation jobs in memory, newest first, and mirrors them as one JSON array under a
 * single key of the preference store. New jobs enter at the front through add, stored ones at the
 * back through load, and both pass through adopt, so the queue is the parent of what it lists.
 * Status changes reach the unfinished count through the connection made there, but writing the
 * list after such a change is left to the caller of store or record.
 */
#include "generation/JobQueue.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"

namespace Tavelo {

JobQueue::JobQueue(QObject* parent)
    : QObject(parent) {}

void JobQueue::adopt(GenerationJob* job) {
    job->setParent(this);
    // The badge counts unfinished jobs, so every status change may move it.
    connect(job, &GenerationJob::changed, this, &JobQueue::unfinishedCountChanged);
}

void JobQueue::add(GenerationJob* job) {
    adopt(job);
    m_jobs.prepend(job);
    // Trimming comes before storing, so a job forgotten here is missing from the stored text too.
    trim();
    store();
    emit jobsChanged();
    emit unfinishedCountChanged();
}

QList<GenerationJob*> JobQueue::load() {
    QList<GenerationJob*> added;
    const QString text = PreferenceStore::instance().getString(QLatin1String(KEY_JOBS));
    const auto records =
        text.isEmpty() ? std::optional<Json>(Json::array()) : parseJson(text.toStdString());
    if (!records || !records->is_array()) {
        Log::warning(QStringLiteral("The stored job list cannot be read; it starts empty"),
                     Log::generation());
    } else {
        for (const Json& record : *records) {
            if (GenerationJob* job = GenerationJob::fromJson(record, this)) {
                // Jobs appended earlier in this loop are searched as well, so of two records with
                // one id the first wins.
                if (find(job->id())) {
                    delete job; // never shown: made just now
                    continue;
                }
                adopt(job);
                m_jobs.append(job);
                added.append(job);
            } else {
                Log::warning(QStringLiteral("A stored job cannot be read and is dropped"),
                             Log::generation());
            }
        }
    }
    emit jobsChanged();
    emit unfinishedCountChanged();
    return added;
}

void JobQueue::store() {
    record();
    PreferenceStore::instance().save();
}

void JobQueue::record() {
    Json records = Json::array();
    for (const GenerationJob* job : m_jobs)
        records.push_back(job->toJson());
    PreferenceStore::instance().setString(QLatin1String(KEY_JOBS),
                                          QString::fromStdString(dumpJson(records)));
}

GenerationJob* JobQueue::find(const QString& id) const {
    for (GenerationJob* job : m_jobs)
        if (job->id() == id)
            return job;
    return nullptr;
}

int JobQueue::unfinishedCount() const {
    return int(std::count_if(m_jobs.begin(), m_jobs.end(),
                             [](const GenerationJob* job) { return job->unfinished(); }));
}

GenerationJob* JobQueue::nextSelfHostedTurn() const {
    GenerationJob* next = nullptr;
    for (GenerationJob* job : m_jobs) {
        if (!job->selfHosted())
            continue;
        // One busy job settles the answer, even when a waiting one was already found.
        if (job->status() == GenerationJob::Status::Sent ||
            job->status() == GenerationJob::Status::Running)
            return nullptr;
        if (job->status() == GenerationJob::Status::Waiting)
            next = job; // the list is newest first: the last one seen is the oldest
    }
    return next;
}

QList<QObject*> JobQueue::jobObjects() const {
    return {m_jobs.begin(), m_jobs.end()};
}

void JobQueue::trim() {
    int ended = 0;
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        // The count rises only for ended jobs, because the left side is tested first. Walking from
        // the newest, the 31st ended job and those after it go, while unfinished ones stay however
        // old they are.
        if (!(*it)->unfinished() && ++ended > KEPT_ENDED_JOBS) {
            Engine::instance().destroyLater(*it);
            it = m_jobs.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace Tavelo
