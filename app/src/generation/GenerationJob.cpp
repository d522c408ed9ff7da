/*
 * Keeps the state of one generation job, from its prompt settings to its artworks, and converts it
 * to and from a JSON record. A new job gets a fresh id and the current time, while fromJson passes
 * the stored ones to the same constructor and then fills in the rest. The methods that alter a
 * living job emit changed() after their fields are set, so listeners read a consistent state. The
 * texts for display are worked out from the fields at each call.
 */
#include "generation/GenerationJob.h"

#include "platform/Dates.h"
#include "platform/Guid.h"

namespace Tavelo {

namespace {

// The stored names of the statuses: a stored list outlives the enum's order.
constexpr std::array<const char*, 8> STATUS_NAMES{"waiting",  "sent",   "queued",    "running",
                                                  "finished", "failed", "cancelled", "unavailable"};

// The index found is cast to the enum, so STATUS_NAMES must list the names in the enum's order:
// "queued" at index 2 becomes Status(2). An unknown name gives none, and fromJson then refuses the
// record.
std::optional<GenerationJob::Status> statusFromName(const std::string& name) {
    for (std::size_t n = 0; n < STATUS_NAMES.size(); ++n)
        if (name == STATUS_NAMES[n])
            return GenerationJob::Status(n);
    return std::nullopt;
}

} // namespace

GenerationJob::GenerationJob(PromptConfig config, bool selfHosted, QObject* parent)
    : GenerationJob(newGuid(), std::move(config), selfHosted, Dates::now(), parent) {}

GenerationJob::GenerationJob(QString id, PromptConfig config, bool selfHosted, QDateTime createdAt,
                             QObject* parent)
    : QObject(parent)
    , m_id(std::move(id))
    , m_config(std::move(config))
    , m_selfHosted(selfHosted)
    , m_createdAt(std::move(createdAt)) {}

Json GenerationJob::toJson() const {
    Json artworks = Json::array();
    for (const QString& artwork : m_artworkIds)
        artworks.push_back(artwork.toStdString());
    // Progress and queue position are not written, so a job read back starts with their initial
    // values. The keys must match those fromJson reads.
    return {{"id", m_id.toStdString()},
            {"selfHosted", m_selfHosted},
            {"createdAt", m_createdAt.toMSecsSinceEpoch()},
            {"remoteId", m_remoteId.toStdString()},
            {"endpoint", m_endpoint.toStdString()},
            {"status", STATUS_NAMES[std::size_t(m_status)]},
            {"error", m_error.toStdString()},
            {"note", m_note.toStdString()},
            {"cancelRequested", m_cancelRequested},
            {"artworks", std::move(artworks)},
            {"thumbnail", m_thumbnailUrl.toStdString()},
            {"config", m_config.toJson()}};
}

// Returns null when the id, status, creation time, route or config is missing or unreadable; the
// other fields are optional. Every such check comes before the job is created, so a refusal leaves
// nothing to delete. Without a parent the caller owns the job.
GenerationJob* GenerationJob::fromJson(const Json& record, QObject* parent) {
    std::string id;
    std::string status;
    qint64 createdAt = 0;
    bool selfHosted = false;
    if (!readJson(record, "id", id) || id.empty() || !readJson(record, "status", status) ||
        !readJson(record, "createdAt", createdAt) || !readJson(record, "selfHosted", selfHosted) ||
        !record.contains("config"))
        return nullptr;
    const auto readStatus = statusFromName(status);
    auto config = PromptConfig::fromJson(record["config"]);
    if (!readStatus || !config)
        return nullptr;
    auto* job = new GenerationJob(QString::fromStdString(id), std::move(config).value(), selfHosted,
                                  QDateTime::fromMSecsSinceEpoch(createdAt), parent);
    // Shared by the reads below; each assignment depends on its own read succeeding, so one key's
    // text cannot end up in another's field.
    std::string text;
    if (readJson(record, "remoteId", text))
        job->m_remoteId = QString::fromStdString(text);
    if (readJson(record, "endpoint", text))
        job->m_endpoint = QString::fromStdString(text);
    if (readJson(record, "error", text))
        job->m_error = QString::fromStdString(text);
    if (readJson(record, "note", text))
        job->m_note = QString::fromStdString(text);
    if (readJson(record, "thumbnail", text))
        job->m_thumbnailUrl = QString::fromStdString(text);
    readJson(record, "cancelRequested", job->m_cancelRequested);
    std::vector<std::string> artworks;
    readJson(record, "artworks", artworks);
    for (const std::string& artwork : artworks)
        job->m_artworkIds.append(QString::fromStdString(artwork));
    // Set directly rather than through setStatus: nobody can be connected to the new job yet, so
    // no signal is needed.
    job->m_status = *readStatus;
    return job;
}

bool GenerationJob::unfinished() const {
    return m_status == Status::Waiting || m_status == Status::Sent || m_status == Status::Queued ||
           m_status == Status::Running;
}

void GenerationJob::setStatus(Status status, int position) {
    // The position counts as well: a queued job moving from place 3 to 2 keeps its status but must
    // still be announced.
    if (m_status == status && m_position == position)
        return;
    m_status = status;
    m_position = position;
    emit changed();
}

void GenerationJob::raiseProgress(int percent) {
    // Progress never goes back: after 40 a report of 35 is ignored, and a report of 130 is stored
    // as 100.
    if (percent <= m_progress)
        return;
    m_progress = std::min(percent, 100);
    emit changed();
}

void GenerationJob::setFailed(const QString& error) {
    // Error and status are both set before the one signal, so a listener that asks for
    // statusText() gets the reason with the failure.
    m_error = error;
    m_status = Status::Failed;
    emit changed();
}

void GenerationJob::setNote(const QString& note) {
    m_note = note;
    emit changed();
}

void GenerationJob::addArtwork(const QString& id, const QString& thumbnailUrl) {
    m_artworkIds.append(id);
    // The first artwork with a thumbnail URL supplies the job's picture; later ones do not replace
    // it.
    if (m_thumbnailUrl.isEmpty())
        m_thumbnailUrl = thumbnailUrl;
    emit changed();
}

QString GenerationJob::promptStart() const {
    // simplified() turns line breaks and runs of blanks into single spaces, so the length is
    // measured on one-line text.
    const QString prompt = m_config.positive_prompt.simplified();
    if (prompt.size() <= PROMPT_START_CHARS)
        return prompt;
    // Cuts at the last space up to the limit, but only if that lies in the second half, so one
    // long word cannot leave a tiny stub. Were the limit 40, a space at 36 would cut there, while
    // one at 12, or none (-1), would cut at 40. The ellipsis comes on top of the limit.
    const int space = prompt.lastIndexOf(u' ', PROMPT_START_CHARS);
    return prompt.left(space > PROMPT_START_CHARS / 2 ? space : PROMPT_START_CHARS) + u'…';
}

QString GenerationJob::statusText() const {
    switch (m_status) {
    case Status::Waiting:
        return QStringLiteral("Waiting for the job before it");
    case Status::Sent:
        return QStringLiteral("Sent");
    case Status::Queued:
        // A position of 0 or less counts as unknown and leaves out the place.
        return m_position > 0 ? QStringLiteral("In queue, place %1").arg(m_position)
                              : QStringLiteral("In queue");
    case Status::Running:
        // A cancel request alone does not change the status, so a job still running shows it here
        // until a new status is set.
        return m_cancelRequested ? QStringLiteral("Cancelling…") : QStringLiteral("Running");
    case Status::Finished:
        // A note replaces the plain word entirely, whereas an error below is appended to "Failed:
        // ".
        return m_note.isEmpty() ? QStringLiteral("Finished") : m_note;
    case Status::Failed:
        return m_error.isEmpty() ? QStringLiteral("Failed") : QStringLiteral("Failed: ") + m_error;
    case Status::Cancelled:
        return QStringLiteral("Cancelled");
    case Status::Unavailable:
        return QStringLiteral("This job is no longer available");
    }
    // Reached only by a value outside the cases above; with no default label, compilers can warn
    // when a new status lacks its text.
    return {};
}

bool GenerationJob::showsProgress() const {
    // Progress raised on a job of the hosted route is kept but not shown.
    return m_selfHosted && m_status == Status::Running;
}

} // namespace Tavelo
