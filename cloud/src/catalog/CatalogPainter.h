#pragma once

// Paints the catalog's preview pictures once. At start it looks for the
// placeholders "storage://PATH" in the remote configuration; each one is
// painted by the diffusion server's txt2img, stored under PATH, and replaced
// in DATA/config.json by the picture's download link. Painting runs on a
// thread of its own and retries with a bounded back-off while the diffusion
// server is not up yet, so start-up never waits for it and never fails on it.
// Links painted before follow a changed public address at the next start.

#include "module/Module.h"

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tavelo::cloud {
class ObjectStore;
class RemoteConfig;
} // namespace tavelo::cloud

namespace tavelo::generation {
class HttpClient;
struct ClientReply;
} // namespace tavelo::generation

namespace tavelo::catalog {

struct CatalogPicture;

class CatalogPainter : public cloud::ServiceModule {
public:
    // Owner of the painted objects. User ids are base64url, so no account
    // can be this owner, and no user can replace or delete the pictures.
    static constexpr const char* owner = "system:catalog";

    CatalogPainter(std::string diffusionServer, cloud::ObjectStore& objects);
    ~CatalogPainter() override; // stops painting; pictures not yet painted wait for the next start

    // Paints on the default diffusion server of the generation settings
    // (`settingsFile`, else DATA/generation.json, else the built-in one), into
    // the server's object store.
    static std::unique_ptr<cloud::ServiceModule> create(const std::filesystem::path& dataDir,
                                                        const std::filesystem::path& settingsFile,
                                                        cloud::ObjectStore& objects);

    // Registers no route: links what is stored and starts painting the rest.
    void registerRoutes(mureva::common::Router& router, cloud::ModuleContext& context) override;

private:
    enum class Attempt { Painted, RetryLater, GiveUp, Stopping };

    std::vector<CatalogPicture> picturesToPaint();
    void paintAll(const std::vector<CatalogPicture>& pictures);
    Attempt paint(const CatalogPicture& picture, std::string& problem);
    std::optional<generation::ClientReply> txt2img(const CatalogPicture& picture);
    void replaceAddresses(const std::map<std::string, std::string>& replacements);
    bool pause(std::chrono::milliseconds delay); // false when stopping

    std::string diffusionServer_;
    std::string publicUrl_;
    std::unique_ptr<cloud::RemoteConfig> config_;
    cloud::ObjectStore* objects_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::unique_ptr<generation::ClientReply> reply_;
    // Destroyed before the state above: no reply arrives once it is gone.
    std::unique_ptr<generation::HttpClient> client_;
    std::thread thread_;
};

} // namespace tavelo::catalog
