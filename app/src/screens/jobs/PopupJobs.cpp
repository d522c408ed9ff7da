/*
 * Fetches the job queue once, at construction, and forwards open, retry and cancel to the
 * pipeline, which is looked up afresh for each action. A sheet built without a pipeline keeps a
 * null queue, and its actions do nothing while there is none.
 */
#include "screens/jobs/PopupJobs.h"

#include "generation/GenerationPipeline.h"

namespace Tavelo {

PopupJobs::PopupJobs(QObject* parent)
    : UIDialog(parent) {
    if (GenerationPipeline* pipeline = GenerationPipeline::instance())
        m_queue = pipeline->jobs();
}

void PopupJobs::open(QObject* opener) {
    // The init step is empty because the constructor has already fetched the queue.
    OpenDialog<PopupJobs>(opener, TEMPLATE, [](PopupJobs&) {});
}

QString PopupJobs::describe(const GenerationJob* job) {
    if (!job)
        return {};
    const PromptConfig& config = job->config();
    const QString pictures = config.batch_size == 1
                                 ? QStringLiteral("1 picture")
                                 : QStringLiteral("%1 pictures").arg(config.batch_size);
    return QStringLiteral("%1 · %2×%3 · %4")
        .arg(requestTypeTitle(config.requestType))
        .arg(config.width)
        .arg(config.height)
        .arg(pictures);
}

void PopupJobs::OnOpen(GenerationJob* job) {
    GenerationPipeline* pipeline = GenerationPipeline::instance();
    // Tested before the sheet closes, so a job that cannot be opened leaves it on screen.
    if (!pipeline || !job || !job->canOpen())
        return;
    // The sheet closes first: opening the viewer replaces its screen.
    popup()->Close();
    pipeline->open(job);
}

void PopupJobs::OnRetry(GenerationJob* job) {
    if (GenerationPipeline* pipeline = GenerationPipeline::instance())
        pipeline->retry(job);
}

void PopupJobs::OnCancel(GenerationJob* job) {
    if (GenerationPipeline* pipeline = GenerationPipeline::instance())
        pipeline->cancel(job);
}

void PopupJobs::OnClose() {
    popup()->Close();
}

} // namespace Tavelo
