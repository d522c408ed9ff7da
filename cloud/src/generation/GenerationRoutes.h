#pragma once

// The paths of the generation module, under its base path:
//   run_runpod  jobs and polls of the job services (RunpodResponseData replies)
//   run         the self-hosted relay: the diffusion server's own replies
//   jobs        the caller's jobs on both
//   sdapi/v1/png-info  the settings a picture carries, read by the default
//                      diffusion server
// All verify the Bearer ID token on every call.

#include "GenerationSettings.h"
#include "HttpClient.h"
#include "JobService.h"
#include "mureva/common/Outcome.h"
#include "mureva/common/Router.h"
#include "mureva/common/WorkerPool.h"

#include <functional>
#include <string>

namespace tavelo::generation {

// The uid of the request's verified ID token, or the 401 refusal.
using VerifyUser =
    std::function<mureva::common::Outcome<std::string>(const mureva::common::Request&)>;

class LocalJobService;
class RunpodJobService;

struct JobServices {
    JobService& local;
    JobService& runpod;
};

void addJobRoute(mureva::common::Router& router, const GenerationSettings& settings,
                 VerifyUser verify, JobServices services);
// Jobs with an id of the app's run on the local job service's queues.
void addRelayRoute(mureva::common::Router& router, const GenerationSettings& settings,
                   VerifyUser verify, HttpClient& client, LocalJobService& jobs);
void addJobListRoute(mureva::common::Router& router, const GenerationSettings& settings,
                     VerifyUser verify, LocalJobService& local, RunpodJobService& runpod,
                     mureva::common::WorkerPool& databasePool);
void addPngInfoRoute(mureva::common::Router& router, const GenerationSettings& settings,
                     VerifyUser verify, HttpClient& client);

} // namespace tavelo::generation
