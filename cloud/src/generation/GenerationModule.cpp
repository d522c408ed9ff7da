/*
 * Builds the job services of the generation module and puts its routes on the router. create()
 * settles the settings, the constructor keeps them and starts the HTTP client, and registerRoutes
 * makes the holder name and the two job services once the context can supply the store, database
 * pool and metrics. Both services are given the same client, which fixes the order of teardown.
 */
#include "GenerationModule.h"

#include "GenerationRoutes.h"
#include "HolderName.h"
#include "HttpClient.h"
#include "LocalJobService.h"
#include "RunpodJobService.h"
#include "auth/Authenticator.h"
#include "mureva/common/Log.h"

namespace tavelo::generation {

// The client gets one thread, so its callbacks run one at a time, and one that blocks holds up the
// other requests.
GenerationModule::GenerationModule(GenerationSettings settings, std::string postgresUrl)
    : settings_(std::move(settings))
    , postgresUrl_(std::move(postgresUrl))
    , client_(std::make_unique<HttpClient>(1)) {}

GenerationModule::~GenerationModule() {
    // Abandon requests in flight first: their callbacks would touch the services.
    client_->stop();
    // stop() has joined the client's thread, so no callback can be running by now.
    local_.reset();
    runpod_.reset();
}

std::unique_ptr<cloud::ServiceModule>
GenerationModule::create(const std::filesystem::path& dataDir,
                         const std::filesystem::path& settingsFile,
                         const std::string& postgresUrl) {
    std::filesystem::path file = settingsFile;
    // Only the default file may be absent. A missing file that the caller named makes
    // loadGenerationSettings throw instead of falling back to the defaults.
    if (file.empty() && std::filesystem::exists(dataDir / "generation.json"))
        file = dataDir / "generation.json";
    GenerationSettings settings =
        file.empty() ? GenerationSettings{} : loadGenerationSettings(file);
    mureva::common::logInfo("tavelo.generation", "settings")
        .field("file", file.empty() ? std::string("built-in") : file.string())
        .field("endpoints", settings.endpoints.size());
    return std::make_unique<GenerationModule>(std::move(settings), postgresUrl);
}

void GenerationModule::registerRoutes(mureva::common::Router& router,
                                      cloud::ModuleContext& context) {
    const cloud::Authenticator& authenticator = context.authenticator;
    registerRoutes(router, context,
                   [&authenticator](const mureva::common::Request& request)
                       -> mureva::common::Outcome<std::string> {
                       auto caller = authenticator.authenticate(request);
                       if (!caller)
                           return caller.refusal();
                       return caller->uid;
                   });
}

void GenerationModule::registerRoutes(
    mureva::common::Router& router, cloud::ModuleContext& context,
    std::function<mureva::common::Outcome<std::string>(const mureva::common::Request&)> verify) {
    const std::filesystem::path& dataDir = context.settings.dataDir;
    // The holder name comes first, because the local service takes it together with the flag that
    // says whether it was inherited.
    holder_ = std::make_unique<HolderName>(dataDir);
    local_ = std::make_unique<LocalJobService>(
        settings_, JobStore::open((dataDir / "documents.db").string(), postgresUrl_),
        holder_->name(), holder_->inherited(), context.databasePool, *client_, context.metrics);
    runpod_ = std::make_unique<RunpodJobService>(settings_, context.store, context.databasePool,
                                                 *client_, systemMs);
    // The gauge keeps this bare pointer, so it must not be read after the module is destroyed.
    LocalJobService* local = local_.get();
    context.metrics.addGauge("generation_unfinished_jobs",
                             "Jobs queued or running on the local job service",
                             [local] { return static_cast<double>(local->unfinishedJobs()); });
    addJobRoute(router, settings_, verify, {*local_, *runpod_});
    addPngInfoRoute(router, settings_, verify, *client_);
    addRelayRoute(router, settings_, verify, *client_, *local_);
    addJobListRoute(router, settings_, std::move(verify), *local_, *runpod_, context.databasePool);
}

} // namespace tavelo::generation
