#pragma once

// The generation module of tavelo-cloud: the job path (`run_runpod`, with
// the local job service and the serverless API behind it) and the
// self-hosted relay (`run`). The composition root creates it and adds it to
// the server's modules; it stops its workers and client when destroyed,
// which must happen after the HTTP server has stopped.

#include "GenerationSettings.h"
#include "module/Module.h"
#include "mureva/common/Outcome.h"

#include <filesystem>
#include <memory>

namespace tavelo::generation {

class HolderName;
class HttpClient;
class LocalJobService;
class RunpodJobService;

class GenerationModule : public cloud::ServiceModule {
public:
    // `postgresUrl`: the server's database when it is PostgreSQL; else the
    // jobs are kept in DATA/documents.db beside the documents.
    GenerationModule(GenerationSettings settings, std::string postgresUrl);
    ~GenerationModule() override;

    // Settings from `settingsFile` when given, else from DATA/generation.json
    // when it exists, else the built-in defaults.
    static std::unique_ptr<cloud::ServiceModule> create(const std::filesystem::path& dataDir,
                                                        const std::filesystem::path& settingsFile,
                                                        const std::string& postgresUrl);

    void registerRoutes(mureva::common::Router& router, cloud::ModuleContext& context) override;
    // The same routes with another token check; for hosts without the auth module.
    void registerRoutes(
        mureva::common::Router& router, cloud::ModuleContext& context,
        std::function<mureva::common::Outcome<std::string>(const mureva::common::Request&)> verify);

private:
    GenerationSettings settings_;
    std::string postgresUrl_;
    std::unique_ptr<HolderName> holder_;
    std::unique_ptr<HttpClient> client_;
    std::unique_ptr<LocalJobService> local_;
    std::unique_ptr<RunpodJobService> runpod_;
};

} // namespace tavelo::generation
