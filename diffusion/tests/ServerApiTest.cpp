// Error shapes, progress, png-info and the lists, against a real
// diffusion-preview process.

#include "mureva/common/Base64.h"
#include "support/ServerProcess.h"
#include "support/TestPictures.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace mureva::diffusion;
using namespace mureva::diffusion::testing;
using nlohmann::ordered_json;

// Sends HTTP requests to a server process and checks the replies, down to exact reply text where
// clients depend on it. Each test starts its own ServerProcess with the flags it needs, so a job
// or a loaded model in one test cannot affect another. Tests that watch a running job post it from
// a std::async thread and poll /sdapi/v1/progress from the test thread, acting only once the job
// shows up there. Their futures are declared after the server, so a test that returns early still
// waits for its open requests before the server object is destroyed.
TEST(ServerErrors, AnswerInTheWebUiShapes) {
    ServerProcess server;
    // Carries its own JSON quotes, because the bodies below are pasted together as raw text.
    const std::string picture = "\"" + base64Png(rampPicture(8, 8)) + "\"";
    // An unfinished JSON object: each case that uses it appends its script_args and the closing
    // brace.
    const std::string upscale =
        R"({"init_images": [)" + picture + R"(], "script_name": "Ultimate SD upscale", )";
    struct Case {
        const char* name;
        std::string path, body;
        int status;
        // Compared as text and not as parsed JSON, so key order and spacing count too.
        std::string expected; // the whole reply
    };
    // Two error shapes appear here. A body that does not fit the model gets a "detail" list with
    // one entry per bad field, as in the first case, where steps and tiling are both reported and
    // the valid seed is not. A request refused for its content gets the HTTPException object,
    // whose "errors" repeats the detail behind the status code. In the pixel case each value
    // passes by itself, and only the product is too large: 64 * 64 * 4096 * 4096 = 68719476736.
    const Case cases[] = {
        {"wrongly typed fields", "/sdapi/v1/txt2img",
         R"({"steps": "many", "seed": 1, "tiling": []})", 422,
         R"({"detail":[{"loc":["body","steps"],"msg":"value is not a valid integer","type":"type_error.integer"},)"
         R"({"loc":["body","tiling"],"msg":"value could not be parsed to a boolean","type":"type_error.bool"}]})"},
        {"a body that is no object", "/sdapi/v1/txt2img", "[]", 422,
         R"({"detail":[{"loc":["body"],"msg":"value is not a valid dict","type":"type_error.dict"}]})"},
        {"a size no picture can have", "/sdapi/v1/txt2img", R"({"width": 100000})", 422,
         R"({"detail":[{"loc":["body","width"],"msg":"ensure this value is less than or equal to 4096","type":"value_error.number.not_le"}]})"},
        {"more pixels than one job may paint", "/sdapi/v1/txt2img",
         R"({"batch_size": 64, "n_iter": 64, "width": 4096, "height": 4096})", 422,
         R"({"error":"HTTPException","detail":"The job asks for 68719476736 pixels, more than the 134217728 one job may paint","body":"","errors":"422: The job asks for 68719476736 pixels, more than the 134217728 one job may paint"})"},
        {"a second pass beyond the size limit", "/sdapi/v1/txt2img",
         R"({"enable_hr": true, "hr_scale": 1e300})", 422,
         R"({"error":"HTTPException","detail":"The second pass size is outside 8 to 4096 pixels per side","body":"","errors":"422: The second pass size is outside 8 to 4096 pixels per side"})"},
        {"img2img without a picture", "/sdapi/v1/img2img", "{}", 404,
         R"({"error":"HTTPException","detail":"Init image not found","body":"","errors":"404: Init image not found"})"},
        {"a picture that is not one", "/sdapi/v1/img2img",
         R"({"init_images": ["bm90IGEgcGljdHVyZQ=="]})", 500,
         R"({"error":"HTTPException","detail":"Invalid encoded image","body":"","errors":"500: Invalid encoded image"})"},
        {"an unknown script", "/sdapi/v1/txt2img", R"({"script_name": "Prompt matrix"})", 422,
         R"({"error":"HTTPException","detail":"Script 'Prompt matrix' not found","body":"","errors":"422: Script 'Prompt matrix' not found"})"},
        {"png-info without its image", "/sdapi/v1/png-info", "{}", 422,
         R"({"detail":[{"loc":["body","image"],"msg":"field required","type":"value_error.missing"}]})"},
        {"png-info of garbage", "/sdapi/v1/png-info", R"({"image": "////"})", 500,
         R"({"error":"HTTPException","detail":"Invalid encoded image","body":"","errors":"500: Invalid encoded image"})"},
        {"an unknown path", "/sdapi/v1/nothing", "{}", 404, R"({"detail":"Not Found"})"},
        {"progress by POST", "/sdapi/v1/progress", "{}", 405, R"({"detail":"Method Not Allowed"})"},
        // Found after the body fits the model: by the scripts' readers and by
        // the job itself once it decodes its pictures.
        {"an unknown always-on script", "/sdapi/v1/txt2img",
         R"({"alwayson_scripts": {"magic": {"args": []}}})", 422,
         R"({"error":"HTTPException","detail":"always on script magic not found","body":"","errors":"422: always on script magic not found"})"},
        {"a wrongly typed script argument", "/sdapi/v1/img2img",
         upscale + R"("script_args": [null, "wide"]})", 422,
         R"({"detail":[{"loc":["body","script_args",1],"msg":"value is not a valid integer","type":"type_error.integer"}]})"},
        {"an upscaler the list lacks", "/sdapi/v1/img2img",
         upscale + R"("script_args": [null, 512, 0, 8, 32, 64, 0.35, 32, 99]})", 422,
         R"({"error":"HTTPException","detail":"Upscaler index 99 not found","body":"","errors":"422: Upscaler index 99 not found"})"},
        {"an upscaled size beyond the limits", "/sdapi/v1/img2img",
         upscale +
             R"("script_args": [null, 512, 0, 8, 32, 64, 0.35, 32, 0, true, 0, false, 4, 0, 1, 5000, 5000]})",
         422,
         R"({"error":"HTTPException","detail":"Upscaled size 5000x5000 is outside 8 to 4096","body":"","errors":"422: Upscaled size 5000x5000 is outside 8 to 4096"})"},
        {"a mask that is not a picture", "/sdapi/v1/img2img",
         R"({"init_images": [)" + picture + R"(], "mask": "bm90IGEgcGljdHVyZQ=="})", 500,
         R"({"error":"HTTPException","detail":"Invalid encoded image","body":"","errors":"500: Invalid encoded image"})"},
        {"png-info of an image that is no text", "/sdapi/v1/png-info", R"({"image": {}})", 422,
         R"({"detail":[{"loc":["body","image"],"msg":"str type expected","type":"type_error.str"}]})"},
    };
    // All cases go to the same server in order, so a refusal that damaged its state would show up
    // in a later case.
    for (const Case& c : cases) {
        const JsonReply reply = server.post(c.path, c.body);
        // EXPECT and not ASSERT, so one wrong reply does not hide the results of the cases after
        // it.
        EXPECT_EQ(reply.status, c.status) << c.name;
        EXPECT_EQ(reply.text, c.expected) << c.name;
    }
    // The server is still there after all of it.
    EXPECT_EQ(server.get("/sdapi/v1/progress").status, 200);
    // A job its worker refused leaves the worker free for the next one.
    EXPECT_EQ(
        server.post("/sdapi/v1/txt2img", ordered_json{{"steps", 1}, {"width", 8}, {"height", 8}})
            .status,
        200);
}

TEST(ServerProgress, MovesThroughTheStepsAndReturnsToIdle) {
    // Slows the steps down so that polling can catch the job midway: 2 iterations of 30 steps at
    // 20 ms take about 1.2 seconds.
    ServerProcess server({"--step-ms", "20"});
    // Asks for the current picture explicitly, so the null checked below means that there is none,
    // not that it was left out.
    const ordered_json idle = server.get("/sdapi/v1/progress?skip_current_image=false").json;
    EXPECT_EQ(idle["progress"], 0.0);
    EXPECT_EQ(idle["eta_relative"], 0.0);
    EXPECT_EQ(idle["state"]["job"], "");
    EXPECT_EQ(idle["state"]["job_count"], 0);
    EXPECT_TRUE(idle["current_image"].is_null());

    // The post blocks until the job is done, so it needs its own thread while this one polls. Both
    // threads use the same server object at once.
    auto result = std::async(std::launch::async, [&] {
        return server.post(
            "/sdapi/v1/txt2img",
            ordered_json{{"steps", 30}, {"n_iter", 2}, {"width", 64}, {"height", 64}});
    });
    // Polls until the second iteration is under way; each poll is answered
    // while the job holds the worker.
    std::vector<double> seen;
    ordered_json state;
    // Keeps a job that never reaches its second iteration from hanging the test; the checks after
    // the loop then fail instead.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const ordered_json poll = server.get("/sdapi/v1/progress").json;
        state = poll["state"];
        // The count is 0 while the server is idle and becomes n_iter once the job runs, so polls
        // that arrive before the job are skipped.
        if (state["job_count"] == 2) {
            seen.push_back(poll["progress"].get<double>());
            EXPECT_EQ(state["job"], "scripts_txt2img");
            EXPECT_EQ(state["sampling_steps"], 30);
            // Each of the two iterations is worth half, and the steps fill that half. With job_no
            // 1 and sampling_step 15 this gives 0.01 + 0.5 + 0.25 = 0.76. The last step would give
            // 1.01, which is why the comparison caps it at 1.
            const double expected = 0.01 + state["job_no"].get<int>() / 2.0 +
                                    0.5 * state["sampling_step"].get<int>() / 30.0;
            EXPECT_NEAR(seen.back(), std::min(expected, 1.0), 1e-9);
            // Waiting for a step above 0 in the second iteration puts the last value at 0.01 + 0.5
            // + 1/60 or more, clear of the 0.5 checked below.
            if (state["job_no"] == 1 && state["sampling_step"].get<int>() > 0)
                break;
        }
        std::this_thread::sleep_for(
            std::chrono::milliseconds(2)); // between polls, not a wait for a result
    }
    // Has to stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(seen.empty());
    EXPECT_GT(seen.back(), 0.5);
    // Equal neighbours are allowed: polls 2 ms apart often land in the same 20 ms step.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // get() waits for the reply, so the poll after it sees the server with the job finished.
    EXPECT_EQ(result.get().status, 200);
    const ordered_json after = server.get("/sdapi/v1/progress").json;
    EXPECT_EQ(after["progress"], 0.0);
    EXPECT_EQ(after["state"]["job_count"], 0);
}

// As the web UI: the iteration being sampled still yields its pictures, the
// later ones never start, and the reply is an ordinary one.
TEST(ServerInterrupt, StopsTheRunningJobWhichRepliesWithWhatItMade) {
    // At 5 ms a step, one iteration of 1000 steps takes about 5 seconds, which leaves ample time
    // to interrupt during the first.
    ServerProcess server({"--step-ms", "5"});
    auto result = std::async(std::launch::async, [&] {
        return server.post("/sdapi/v1/txt2img", ordered_json{{"steps", 1000},
                                                             {"n_iter", 3},
                                                             {"batch_size", 2},
                                                             {"save_images", true},
                                                             {"width", 32},
                                                             {"height", 32}});
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    ordered_json state = server.get("/sdapi/v1/progress").json["state"];
    // An interrupt sent before sampling starts would test something else, so this waits for the
    // first finished step or the deadline.
    while (state["sampling_step"] == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        state = server.get("/sdapi/v1/progress").json["state"];
    }
    // An idle server reports 0 here, so this also catches a wait that ran out before the job was
    // seen.
    ASSERT_EQ(state["job_count"], 3) << "the job never started sampling";
    const JsonReply interrupt = server.post("/sdapi/v1/interrupt", std::string());
    EXPECT_EQ(interrupt.status, 200);
    EXPECT_EQ(interrupt.text, "{}");

    // Blocks until the interrupted job has replied; the state read afterwards is that of an idle
    // server.
    const JsonReply reply = result.get();
    ASSERT_EQ(reply.status, 200) << reply.text;
    // Three iterations of two pictures would make 6 and a grid, 7 in all. Stopping in the first
    // leaves 2 and a grid.
    EXPECT_EQ(reply.json["images"].size(), 3u) << "the grid and the first iteration's two";
    const ordered_json after = server.get("/sdapi/v1/progress").json;
    EXPECT_EQ(after["state"]["job"], "");
    // The interrupt belongs to the job it stopped and must be cleared once that job has replied.
    EXPECT_EQ(after["state"]["interrupted"], false);
}

TEST(ServerQueue, JobsWaitForTheRunningOneWithoutHoldingNetworkThreads) {
    ServerProcess server({"--step-ms", "20"});
    // Counts replies as they arrive. The value each request gets from ++finished is its place in
    // the finishing order, starting at 1.
    std::atomic<int> finished{0};
    const auto start = [&](int seed, int steps) {
        // seed and steps are copied because they are parameters of start, which returns while the
        // thread is still running. The server and the counter outlive the threads and are taken by
        // reference.
        return std::async(std::launch::async, [&, seed, steps] {
            JsonReply reply = server.post(
                "/sdapi/v1/txt2img",
                ordered_json{{"seed", seed}, {"steps", steps}, {"width", 32}, {"height", 32}});
            return std::make_pair(reply, ++finished);
        });
    };
    auto running = start(1, 100);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto longJobRuns = [&] {
        // Only the first job has 100 steps, the others have 1, so this number tells which job the
        // progress describes.
        return server.get("/sdapi/v1/progress").json["state"]["sampling_steps"] == 100;
    };
    // The short jobs may be sent only after the long one is seen running. Otherwise one of them
    // could take the worker first and the order checked below would be a matter of luck.
    bool runs = longJobRuns();
    while (!runs && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        runs = longJobRuns();
    }
    ASSERT_TRUE(runs) << "the 100-step job never showed as the running one";
    // More waiting jobs than the server has network threads; polls still answer.
    std::vector<std::future<std::pair<JsonReply, int>>> waiting;
    for (int seed = 2; seed <= 5; ++seed)
        waiting.push_back(start(seed, 1));
    const ordered_json poll = server.get("/sdapi/v1/progress").json;
    // Still 100 with four jobs queued: progress describes the running job, and waiting ones do not
    // overwrite it.
    EXPECT_EQ(poll["state"]["sampling_steps"], 100);

    const auto [first, order] = running.get();
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(order, 1); // the short jobs waited for it
    // The order among the short jobs is left open; each only has to finish after the long one.
    for (auto& job : waiting) {
        const auto [reply, place] = job.get();
        EXPECT_EQ(reply.status, 200);
        EXPECT_GT(place, 1);
    }
}

TEST(ServerPngInfo, ReadsItsOwnPicturesBack) {
    ServerProcess server;
    // Gives the job a detected map as its second picture, which is read back further down.
    const ordered_json unit = {{"enabled", true},
                               {"input_image", base64Jpeg(rampPicture(64, 64))},
                               {"module", "depth_leres++"},
                               {"model", "control_v11f1p_sd15_depth [cfd03158]"}};
    // The prompt holds a comma, a colon and quotes, all of which the settings text also uses in
    // its own syntax, so the reader has to tell the prompt from the settings.
    const ordered_json body = {{"prompt", "portrait, oil on canvas: \"dramatic\""},
                               {"negative_prompt", "lowres, text"},
                               {"seed", 31337},
                               {"steps", 7},
                               {"cfg_scale", 6.5},
                               {"width", 64},
                               {"height", 96},
                               {"sampler_name", "DPM++ 2M SDE Karras"},
                               {"override_settings",
                                {{"sd_model_checkpoint", "animeInkwell_v3.safetensors"},
                                 {"CLIP_stop_at_last_layers", 2},
                                 {"sd_vae", "vae-ft-mse.safetensors"}}},
                               {"alwayson_scripts", {{"controlnet", {{"args", {unit}}}}}}};
    const JsonReply job = server.post("/sdapi/v1/txt2img", body);
    ASSERT_EQ(job.status, 200) << job.text;
    // "info" is a string that itself holds JSON, so it is parsed a second time.
    const std::string infotext =
        ordered_json::parse(job.json["info"].get<std::string>())["infotexts"][0];

    // The same picture has to be accepted as bare base64 and as a data URL.
    for (const bool withPrefix : {false, true}) {
        const std::string image =
            (withPrefix ? "data:image/png;base64," : "") + job.json["images"][0].get<std::string>();
        const JsonReply reply = server.post("/sdapi/v1/png-info", ordered_json{{"image", image}});
        ASSERT_EQ(reply.status, 200);
        EXPECT_TRUE(reply.text.starts_with("{\"info\":\"portrait, oil on canvas:")) << reply.text;
        // Checked on the raw text to fix the key order. The items are empty because the settings
        // text is reported as info and not listed again as a chunk.
        EXPECT_NE(reply.text.find("\",\"items\":{},\"parameters\":{"), std::string::npos);
        EXPECT_EQ(reply.json["info"], infotext);
        const ordered_json& p = reply.json["parameters"];
        EXPECT_EQ(p["Prompt"], body["prompt"]);
        EXPECT_EQ(p["Negative prompt"], body["negative_prompt"]);
        // Parameters come back as strings, even those the job sent as numbers.
        EXPECT_EQ(p["Steps"], "7");
        // The job names sampler and schedule in one string, "DPM++ 2M SDE Karras"; they are
        // written and read back as two entries.
        EXPECT_EQ(p["Sampler"], "DPM++ 2M SDE");
        EXPECT_EQ(p["Schedule type"], "Karras");
        EXPECT_EQ(p["CFG scale"], "6.5");
        EXPECT_EQ(p["Seed"], "31337");
        // The settings hold one size entry, 64x96 here, which the reader splits into width and
        // height.
        EXPECT_EQ(p["Size-1"], "64");
        EXPECT_EQ(p["Size-2"], "96");
        // The model and the VAE were sent as file names and come back without their extension.
        EXPECT_EQ(p["Model"], "animeInkwell_v3");
        EXPECT_EQ(p["VAE"], "vae-ft-mse");
        EXPECT_EQ(p["Clip skip"], "2");
        // The unit's own settings contain commas and colons, yet they must stay together as one
        // value and not spill into separate parameters.
        EXPECT_TRUE(
            p["ControlNet 0"].get<std::string>().starts_with("Module: depth_leres++, Model: "));
    }
    // The detected map carries the job's settings too.
    const JsonReply map =
        server.post("/sdapi/v1/png-info", ordered_json{{"image", job.json["images"][1]}});
    EXPECT_EQ(map.json["info"], infotext);

    // A picture from elsewhere: other chunks are items, no settings give empty info.
    const std::string foreign =
        mureva::common::base64Encode(encodePng(rampPicture(8, 8), {{"Software", "paint program"}}));
    const JsonReply other = server.post("/sdapi/v1/png-info", ordered_json{{"image", foreign}});
    EXPECT_TRUE(
        other.text.starts_with(R"({"info":"","items":{"Software":"paint program"},"parameters":{)"))
        << other.text;
    // A JPEG without settings is a readable picture with nothing to report, not an invalid image.
    const JsonReply jpeg =
        server.post("/sdapi/v1/png-info", ordered_json{{"image", base64Jpeg(rampPicture(8, 8))}});
    EXPECT_EQ(jpeg.json["info"], "");
}

TEST(ServerLists, ServeModelsSamplersUpscalersAndOptions) {
    // The process id keeps test processes that run at the same time from writing to each other's
    // file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("diffusion-models-" + std::to_string(::getpid()) + ".json");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the server is started on it.
    std::ofstream(file) << R"([{"title": "tiny.ckpt [0123456789]", "model_name": "tiny",
        "hash": "0123456789", "sha256": "0123456789abcdef", "filename": "/m/tiny.ckpt", "config": null},
        {"title": "other.safetensors [abcdefabcd]", "model_name": "other", "hash": "abcdefabcd",
         "sha256": "abcdefabcd00", "filename": "/m/other.safetensors", "config": "/m/other.yaml"}])";
    ServerProcess server({"--step-ms", "0", "--models", file.string()});
    // Relies on the server having read the list by the time its constructor returns; a later read
    // would find no file.
    std::filesystem::remove(file);

    const ordered_json models = server.get("/sdapi/v1/sd-models").json;
    ASSERT_EQ(models.size(), 2u);
    // Compares the dumped text, which also checks that the keys keep their order.
    EXPECT_EQ(models[1].dump(),
              R"({"title":"other.safetensors [abcdefabcd]","model_name":"other",)"
              R"("hash":"abcdefabcd","sha256":"abcdefabcd00","filename":"/m/other.safetensors",)"
              R"("config":"/m/other.yaml"})");
    // With no model chosen, the first entry of the list is the loaded one.
    EXPECT_EQ(server.get("/sdapi/v1/options").json["sd_model_checkpoint"],
              "tiny.ckpt [0123456789]");

    // A job may name a model by file name; it stays loaded only when asked.
    const auto modelOf = [&](ordered_json body) {
        // Works on its own copy of the body. For modelOf({}) that copy is null, which update turns
        // into an object.
        body.update({{"steps", 1}, {"width", 32}, {"height", 32}});
        const JsonReply reply = server.post("/sdapi/v1/txt2img", body);
        return ordered_json::parse(reply.json["info"].get<std::string>())["sd_model_name"];
    };
    // The calls from here on depend on their order, as each one shows which model the call before
    // it left loaded.
    EXPECT_EQ(modelOf({{"override_settings", {{"sd_model_checkpoint", "other.safetensors"}}}}),
              "other");
    EXPECT_EQ(modelOf({}), "tiny");
    // An unknown name is no error: the job runs with the model already loaded.
    EXPECT_EQ(modelOf({{"override_settings", {{"sd_model_checkpoint", "no-such-model"}}}}), "tiny");
    EXPECT_EQ(modelOf({{"override_settings", {{"sd_model_checkpoint", "other"}}},
                       {"override_settings_restore_afterwards", false}}),
              "other");
    // Names no model, so "other" can only come from the job before it, which asked not to restore
    // the setting.
    EXPECT_EQ(modelOf({}), "other");

    const ordered_json samplers = server.get("/sdapi/v1/samplers").json;
    EXPECT_EQ(samplers[0]["name"], "DPM++ 2M");
    EXPECT_EQ(samplers[0]["aliases"], ordered_json::array({"k_dpmpp_2m"}));
    const ordered_json upscalers = server.get("/sdapi/v1/upscalers").json;
    // The position matters as well as the name, because the upscale script picks its upscaler by
    // index.
    EXPECT_EQ(upscalers[3]["name"], "ESRGAN_4x");
}

TEST(ServerLists, BuiltInModelsAreTheDataFile) {
    ServerProcess server;
    std::ifstream in(DIFFUSION_MODELS_FILE);
    // parse throws on a missing or empty file, so a wrong path fails the test instead of comparing
    // against nothing.
    const ordered_json expected = ordered_json::parse(in);
    EXPECT_EQ(server.get("/sdapi/v1/sd-models").json, expected);
}
