/*
 * Answers a GET for the caller's own jobs with one list made from two services. The user is
 * verified on the calling thread, then a pool task reads the local jobs, appends the remote ones,
 * sorts them newest first and replies. A failed check, a failed database read and a full pool each
 * end in an error reply instead of a list.
 */
#include "GenerationRoutes.h"
#include "LocalJobService.h"
#include "RunpodJobService.h"
#include "mureva/common/Json.h"
#include "mureva/common/Log.h"

#include <algorithm>

namespace tavelo::generation {

using namespace mureva::common;
using nlohmann::ordered_json;

namespace {

// Optional members are left out rather than sent empty: a position of 0 and an end time of 0 mean
// there is none.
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

// The handler keeps references to both services and the pool, so they must outlive the router's
// use of it; settings is read here only to build the path.
void addJobListRoute(Router& router, const GenerationSettings& settings, VerifyUser verify,
                     LocalJobService& local, RunpodJobService& runpod, WorkerPool& databasePool) {
    // The local jobs are read from the database: off the network threads.
    router.getAsync(settings.basePath + "/jobs", [verify = std::move(verify), &local, &runpod,
                                                  &databasePool](Request request, Reply reply) {
        mureva::common::Outcome<std::string> caller = verify(request);
        if (!caller) {
            reply(errorResponse(caller.refusal()));
            return;
        }
        bool accepted = databasePool.submit([uid = *caller, reply, &local, &runpod] {
            std::vector<ListedJob> all;
            try {
                all = local.jobsOf(uid);
            } catch (const std::exception& error) {
                logError("tavelo.generation", "job list not read").field("error", error.what());
                reply(errorResponse(503, "unavailable", "the job list cannot be read now"));
                return;
            }
            std::vector<ListedJob> remote = runpod.jobsOf(uid);
            all.insert(all.end(), remote.begin(), remote.end());
            // Stable, so jobs created in the same millisecond keep their order, local ones before
            // remote ones.
            std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
                return a.createdMs > b.createdMs;
            });
            ordered_json jobs = ordered_json::array();
            for (const ListedJob& job : all)
                jobs.push_back(listed(job));
            reply(jsonResponse({{"jobs", std::move(jobs)}}));
        });
        // A refused task never runs, so the reply has to come from here.
        if (!accepted)
            reply(errorResponse(503, "unavailable", "the server is busy"));
    });
}

} // namespace tavelo::generation
