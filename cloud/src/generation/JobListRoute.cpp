#include "GenerationRoutes.h"
#include "LocalJobService.h"
#include "RunpodJobService.h"
#include "mureva/common/Json.h"

#include <algorithm>

namespace tavelo::generation {

using namespace mureva::common;
using nlohmann::ordered_json;

namespace {

ordered_json listed(const ListedJob& job) {
    ordered_json line = {{"id", job.id}, {"route", routeName(job.route)}};
    if (!job.endpoint.empty())
        line["endpoint"] = job.endpoint;
    line["status"] = job.status;
    if (job.position > 0)
        line["position"] = job.position;
    line["createdAt"] = job.createdMs;
    if (job.endedMs > 0)
        line["endedAt"] = job.endedMs;
    if (!job.error.empty())
        line["error"] = job.error;
    return line;
}

} // namespace

void addJobListRoute(Router& router, const GenerationSettings& settings, VerifyUser verify,
                     LocalJobService& local, RunpodJobService& runpod) {
    router.get(settings.basePath + "/jobs",
               [verify = std::move(verify), &local, &runpod](const Request& request) {
                   std::string uid = verify(request);
                   std::vector<ListedJob> all = local.jobsOf(uid);
                   std::vector<ListedJob> remote = runpod.jobsOf(uid);
                   all.insert(all.end(), remote.begin(), remote.end());
                   std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
                       return a.createdMs > b.createdMs;
                   });
                   ordered_json jobs = ordered_json::array();
                   for (const ListedJob& job : all)
                       jobs.push_back(listed(job));
                   return jsonResponse({{"jobs", std::move(jobs)}});
               });
}

} // namespace tavelo::generation
