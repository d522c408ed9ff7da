/*
 * Builds the stack of processes that one test talks to, then serves as its client. The constructor
 * brings the parts up from the inside out, because each needs the address of the one before:
 * diffusion-preview, the proxy in front of it, the fake serverless API, and last the cloud, which
 * is given a generation.json holding those addresses. The request methods go through one helper
 * and return a Reply with both the raw body and the parsed JSON. Nothing here sleeps for a fixed
 * time; waiting is done by polling a condition until a deadline.
 */
#include "GenerationEnvironment.h"

#include "mureva/common/Log.h"
#include "mureva/testing/HttpTestClient.h"

#include <chrono>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

namespace tavelo::generation::testing {

namespace {

// With exceptions turned off, parse() marks bad input as discarded instead of throwing. That mark
// is turned into a plain null here, so a test can still print the raw body of an HTML or empty
// answer. Calling value() on such a null throws, so check is_object() first where a non-JSON
// answer may come.
Reply toReply(const mureva::testing::HttpReply& raw) {
    Reply reply{raw.status, ordered_json::parse(raw.body, nullptr, false), raw.body};
    if (reply.json.is_discarded())
        reply.json = nullptr;
    return reply;
}

// Each call makes a client of its own, so tests may send requests from several threads at once
// without sharing a connection. Several headers are joined with CRLF, with none after the last.
Reply request(unsigned short port, const std::string& method, const std::string& path,
              const std::string& body, const std::string& headers) {
    mureva::testing::HttpTestClient client(port, std::chrono::seconds(60));
    return toReply(client.request(method, path, body, headers));
}

} // namespace

// The condition is tried before the clock is read, so one that already holds returns without
// sleeping. The 30 seconds are checked only between tries: a condition that blocks can overrun
// them, and an exception it throws ends the wait.
void waitUntil(const std::function<bool()>& condition, const char* what) {
    // The steady clock keeps the bound right even if the system time is set during a test.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error(std::string("timed out waiting for ") + what);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Starts from the text-to-image record and changes it by kind. An unknown kind gets the plain
// record with its name in the prompt. The picture is used only by "pose", "img2img", "inpaint" and
// "upscale", so the other kinds may pass an empty string. Only "txt2img-batch" asks for four
// pictures instead of one.
ordered_json appJob(const std::string& kind, const std::string& endpoint,
                    const std::string& picture) {
    // The ordered type keeps the fields in the order written here when the job is dumped. Fields
    // set again below keep their place, and new ones are added at the end.
    ordered_json job = {{"api_name", "txt2img"},
                        {"runpod_endpoint", endpoint},
                        {"enable_hr", false},
                        {"denoising_strength", 0.0},
                        {"firstphase_width", 0},
                        {"firstphase_height", 0},
                        {"prompt", "a lighthouse at dusk, " + kind},
                        {"styles", nullptr},
                        {"seed", 1234},
                        {"subseed", -1},
                        {"subseed_strength", 0.0},
                        {"seed_resize_from_h", 0},
                        {"seed_resize_from_w", 0},
                        {"sampler_name", nullptr},
                        {"batch_size", kind == "txt2img-batch" ? 4 : 1},
                        {"n_iter", 1},
                        {"steps", 3},
                        {"cfg_scale", 7.0},
                        {"width", 64},
                        {"height", 64},
                        {"restore_faces", false},
                        {"tiling", false},
                        {"negative_prompt", "blurry"},
                        {"eta", 0.0},
                        {"s_churn", 0.0},
                        {"s_tmax", 0},
                        {"s_tmin", 0.0},
                        {"s_noise", 0.0},
                        {"override_settings",
                         {{"sd_model_checkpoint", "photorealVision_v51"},
                          {"CLIP_stop_at_last_layers", 1},
                          {"eta_noise_seed_delta", 0.0},
                          {"sd_vae", "None"}}},
                        {"override_settings_restore_afterwards", false},
                        {"sampler_index", "DPM++ 2M Karras"}};
    if (kind == "pose") {
        auto unit = [&](const char* module, const char* model) {
            return ordered_json{{"input_image", picture}, {"model", model},
                                {"module", module},       {"weight", 1.0},
                                {"resize_mode", 0},       {"guidance_start", 0.0},
                                {"guidance_end", 1.0}};
        };
        // A braced list becomes an object only if every element is a pair that begins with a
        // string. The two units are objects themselves, so "args" becomes an array of two.
        job["alwayson_scripts"] = {
            {"controlnet",
             {{"args",
               {unit("openpose_full", "control_v11p_sd15_openpose [cab727d4]"),
                unit("depth_leres++", "control_v11f1p_sd15_depth [cfd03158]")}}}}};
    }
    if (kind == "img2img" || kind == "inpaint" || kind == "upscale") {
        job["api_name"] = "img2img";
        // The braces make this an array with one picture, not a bare string.
        job["init_images"] = {picture};
        job["resize_mode"] = 0;
        // Both branches are wrapped in the JSON type because a string and a null have no common
        // type for the conditional. Only "inpaint" carries a mask.
        job["mask"] = kind == "inpaint" ? ordered_json(picture) : ordered_json(nullptr);
        job["inpainting_fill"] = kind == "inpaint" ? 1 : 0;
        job["include_init_images"] = kind != "upscale";
        job["script_name"] = kind == "upscale" ? "Ultimate SD upscale" : "";
        job["script_args"] = ordered_json::array();
        job["denoising_strength"] = 0.5;
        // These 18 values carry no names, so position alone tells them apart: adding or dropping
        // one shifts all that follow.
        if (kind == "upscale")
            job["script_args"] = {nullptr, 512, 0,    8, 32, 64, 0.35, 32, 3,
                                  true,    0,   true, 8, 0,  2,  0,    0,  2};
    }
    return job;
}

GenerationEnvironment::GenerationEnvironment(const ordered_json& overrides,
                                             const std::string& backend)
    : database_(documents::testing::TestDatabase::create(backend))
    , backend_(backend) {
    mureva::common::setLogLevel(mureva::common::LogLevel::Warning);
    // Without a database nothing is started: cloud_ stays null, which is what unavailable()
    // reports, and dataDir_ stays empty, which the destructor checks. The accessors must not be
    // used in that state.
    if (!database_)
        return;
    // The random number keeps tests that run side by side out of each other's folder.
    std::random_device random;
    dataDir_ = std::filesystem::temp_directory_path() /
               ("tavelo-generation-test-" + std::to_string(random()));
    std::filesystem::create_directories(dataDir_);

    // Port 0 lets the system choose a free port, so the address is known only once the process
    // runs. That is why start() comes before the proxy asks for url().
    diffusion_ = std::make_unique<ServerProcess>(
        DIFFUSION_PREVIEW_BINARY,
        std::vector<std::string>{"--listen", "127.0.0.1:0", "--step-ms", "1"});
    diffusion_->start();
    proxy_ = std::make_unique<RecordingProxy>(diffusion_->url());
    serverless_ = std::make_unique<FakeServerless>();

    std::filesystem::path keyFile = dataDir_ / "serverless.key";
    // The stream is a temporary that closes at the end of the statement, so the key is on disk
    // before the cloud is started.
    std::ofstream(keyFile) << serverlessKey << "\n";
    auto serverlessEndpoint = [&](const char* protocol) {
        return ordered_json{{"service", "runpod"},
                            {"runpod_base_url", serverless_->url()},
                            {"api_key_file", keyFile.string()},
                            {"worker_protocol", protocol}};
    };
    ordered_json settings = {
        {"default_server", proxy_->url()},
        {"per_user_queue_limit", 3},
        {"sweep_interval_ms", 20},
        {"endpoints",
         {{"sd-local", {{"service", "local"}}},
          {"sd-ttl", {{"service", "local"}, {"queue_ttl_ms", 300}}},
          {"sd-slow", {{"service", "local"}, {"execution_timeout_ms", 300}}},
          {"sd-down", {{"service", "local"}, {"servers", {"http://127.0.0.1:1"}}}},
          {"rp-plain", serverlessEndpoint("plain")},
          {"rp-envelope", serverlessEndpoint("envelope")}}}};
    // A merge patch goes into nested objects, replaces arrays whole and removes a key whose new
    // value is null. For example {"per_user_queue_limit": 8} turns the 3 above into 8 and leaves
    // the endpoints as they are.
    settings.merge_patch(overrides);
    std::string text = settings.dump(2);
    // The placeholder is 11 characters long, the count that replace() takes. Working on the dumped
    // text finds it at any depth, and the loop ends because the address put in does not contain
    // the placeholder.
    for (std::size_t at; (at = text.find("{diffusion}")) != std::string::npos;)
        text.replace(at, 11, diffusion_->url());
    std::ofstream(dataDir_ / "generation.json") << text;

    std::vector<std::string> arguments{"serve",       "--data",      dataDir_.string(), "--listen",
                                       "127.0.0.1:0", "--log-level", "warning"};
    if (backend == "postgres") {
        arguments.push_back("--postgres");
        arguments.push_back(database_->location());
    }
    cloud_ = std::make_unique<ServerProcess>(CLOUD_BINARY, std::move(arguments));
    cloud_->start();
}

// The clouds go before the proxy and diffusion-preview they call, and the folders go after all of
// these. The database is a member declared before the processes, so it is destroyed after them.
GenerationEnvironment::~GenerationEnvironment() {
    others_.clear();
    cloud_.reset();
    proxy_.reset();
    diffusion_.reset();
    // The overload with an error code is used because an exception leaving a destructor would end
    // the test program.
    std::error_code ignored;
    if (!dataDir_.empty())
        std::filesystem::remove_all(dataDir_, ignored);
    for (const auto& folder : otherDataDirs_)
        std::filesystem::remove_all(folder, ignored);
}

std::size_t GenerationEnvironment::addInstance() {
    std::filesystem::path folder = dataDir_;
    std::vector<std::string> arguments{"serve", "--listen", "127.0.0.1:0", "--log-level",
                                       "warning"};
    if (backend_ == "postgres") {
        // Appending with += adds no separator, so the folder is a sibling of the first one and not
        // inside it: ".../tavelo-generation-test-42" gives ".../tavelo-generation-test-42-1" for
        // the first added instance.
        folder += "-" + std::to_string(others_.size() + 1);
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(dataDir_ / "generation.json", folder / "generation.json");
        otherDataDirs_.push_back(folder);
        // The keys stay in the first instance's folder, so all instances work with the same ones
        // and tests can use one token at each of them.
        arguments.insert(arguments.end(), {"--postgres", database_->location(), "--keys",
                                           (dataDir_ / "keys").string()});
    }
    arguments.insert(arguments.end(), {"--data", folder.string()});
    others_.push_back(std::make_unique<ServerProcess>(CLOUD_BINARY, std::move(arguments)));
    others_.back()->start();
    return others_.size();
}

// The cloud listens on port 0 and may come back on another port. The request methods ask for
// port() on every call, so tests should not keep an old value across this.
void GenerationEnvironment::restartCloud() {
    cloud_->stop();
    cloud_->start();
}

Reply GenerationEnvironment::postAt(std::size_t index, const std::string& path,
                                    const std::string& body, const std::string& token) const {
    std::string headers = "Content-Type: application/json\r\nAccept:  text/plain";
    // An empty token leaves the header out altogether, which is how a test asks without being
    // signed in.
    if (!token.empty())
        headers += "\r\nAuthorization: Bearer " + token;
    // Index 0 is the first cloud and index n is others_[n - 1], so 2 means others_[1]. An index
    // never handed out by addInstance() throws from at().
    unsigned short port = index ? others_.at(index - 1)->port() : cloud_->port();
    return request(port, "POST", "/v1/generation/" + path, body, headers);
}

// Takes the target as it is, without the generation prefix that get() adds, and sends no token.
Reply GenerationEnvironment::getAt(std::size_t index, const std::string& target) const {
    return request(index ? others_.at(index - 1)->port() : cloud_->port(), "GET", target, "", "");
}

Reply GenerationEnvironment::get(const std::string& path, const std::string& token) const {
    return request(cloud_->port(), "GET", "/v1/generation/" + path, "",
                   token.empty() ? "" : "Authorization: Bearer " + token);
}

// A null body makes this a GET, anything else a POST. It goes straight to diffusion-preview, so it
// works while the proxy holds requests and never shows up in the proxy's record that tests count.
Reply GenerationEnvironment::callDiffusion(const std::string& path,
                                           const ordered_json& body) const {
    return request(diffusion_->port(), body.is_null() ? "GET" : "POST", path,
                   body.is_null() ? "" : body.dump(), "Content-Type: application/json");
}

// Tests call this once for each separate user they need. A non-JSON answer also ends in the
// exception, since contains() is false on null.
std::string GenerationEnvironment::guestToken() const {
    auto reply = request(cloud_->port(), "POST", "/v1/auth/signInAnonymously", "{}",
                         "Content-Type: application/json");
    if (reply.status / 100 != 2 || !reply.json.contains("idToken"))
        throw std::runtime_error("guest sign-in failed with " + std::to_string(reply.status));
    return reply.json["idToken"];
}

std::string GenerationEnvironment::picture() const {
    auto reply = callDiffusion(
        "/sdapi/v1/txt2img",
        {{"prompt", "input picture"}, {"width", 64}, {"height", 64}, {"steps", 2}, {"seed", 7}});
    if (reply.status != 200)
        throw std::runtime_error("diffusion-preview did not paint: " + reply.body);
    return reply.json["images"][0];
}

Reply GenerationEnvironment::poll(const std::string& id, const std::string& endpoint,
                                  const std::string& token, std::size_t at) const {
    return postAt(at, "run_runpod",
                  ordered_json{{"api_name", "progress"},
                               {"runpod_task_id", id},
                               {"runpod_endpoint", endpoint}}
                      .dump(),
                  token);
}

// Include the failing states in the set where a job might end that way: waiting for "COMPLETED"
// alone keeps polling a failed job until the 30 seconds are over and then throws without its
// error.
Reply GenerationEnvironment::waitForStatus(const std::string& id, const std::string& endpoint,
                                           const std::string& token,
                                           const std::set<std::string>& statuses,
                                           std::size_t at) const {
    Reply last;
    waitUntil(
        [&] {
            last = poll(id, endpoint, token, at);
            // The object check comes first because value() throws on anything else.
            return last.json.is_object() && statuses.count(last.json.value("status", ""));
        },
        "a job status");
    return last;
}

} // namespace tavelo::generation::testing
