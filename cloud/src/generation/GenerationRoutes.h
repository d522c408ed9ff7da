#pragma once

// The two paths the app posts its jobs to, under the module's base path:
//   run_runpod  jobs and polls of the job services (RunpodResponseData replies)
//   run         the self-hosted relay: the diffusion server's own replies
// Both verify the Bearer ID token on every call.

#include "GenerationSettings.h"
#include "HttpClient.h"
#include "JobService.h"
#include "mureva/common/Router.h"

#include <functional>
#include <string>

namespace tavelo::generation {

// The uid of the request's verified ID token; throws HttpError 401 otherwise.
using VerifyUser = std::function<std::string(const mureva::common::Request&)>;

struct JobServices {
    JobService& local;
    JobService& runpod;
};

void addJobRoute(mureva::common::Router& router, const GenerationSettings& settings,
                 VerifyUser verify, JobServices services);
void addRelayRoute(mureva::common::Router& router, const GenerationSettings& settings,
                   VerifyUser verify, HttpClient& client);

} // namespace tavelo::generation
