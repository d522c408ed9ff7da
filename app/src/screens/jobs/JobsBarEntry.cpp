/*
 * Hands the bar the pipeline's job queue if a pipeline exists and connects the button regardless;
 * each call adds another connection.
 */
#include "screens/jobs/JobsBarEntry.h"

#include "core/BottomNagivation.h"
#include "generation/GenerationPipeline.h"
#include "screens/jobs/PopupJobs.h"

namespace Tavelo {

void attachJobsSheet(BottomNagivation* bar) {
    if (const GenerationPipeline* pipeline = GenerationPipeline::instance())
        bar->setJobs(pipeline->jobs());
    QObject::connect(bar->jobsButton, &UIButton::clicked, bar, [bar] { PopupJobs::open(bar); });
}

} // namespace Tavelo
