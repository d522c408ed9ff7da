// txt2img and img2img against a real diffusion-preview process.

#include "PictureFile.h"
#include "support/ServerProcess.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

using namespace mureva::diffusion;
using namespace mureva::diffusion::testing;
using nlohmann::ordered_json;

namespace {

// Runs txt2img and img2img jobs and checks the pictures, their sizes and the settings text that
// comes with them. Each test gets a new fixture and with it a new server. A test posts through
// job, which expects status 200, then reads the same reply in two ways: info parses the JSON text
// held in its "info" string, and picture decodes one entry of "images". The list can hold a grid
// before the pictures and detected maps after them, so an index means something only together with
// the job's settings.
class ServerJobsTest : public ::testing::Test {
protected:
    ServerProcess server;

    ordered_json job(const std::string& path, const ordered_json& body) {
        JsonReply reply = server.post(path, body);
        // A failure does not stop the test here: ASSERT cannot be used in a function that returns
        // a value. The text is cut to 500 characters because a reply can hold whole pictures in
        // base64.
        EXPECT_EQ(reply.status, 200) << reply.text.substr(0, 500);
        return reply.json;
    }
    static ordered_json info(const ordered_json& reply) {
        return ordered_json::parse(reply["info"].get<std::string>());
    }
    static Picture picture(const ordered_json& reply, std::size_t index) {
        return decodeReplyImage(reply["images"][index].get<std::string>()).picture;
    }
};

} // namespace

TEST_F(ServerJobsTest, Txt2ImgFillsDefaultsAndPicksARandomSeed) {
    // A null seed counts as one that was not given, and a field the model does not know is dropped
    // without an error.
    const ordered_json reply =
        job("/sdapi/v1/txt2img", ordered_json::parse(R"({"prompt": "a lighthouse", "steps": 4,
            "seed": null, "invented_field": true})"));
    ASSERT_EQ(reply["images"].size(), 1u);
    const DecodedPng png = decodeReplyImage(reply["images"][0]);
    EXPECT_EQ(png.picture.width, 512);
    EXPECT_EQ(png.picture.height, 512);

    const ordered_json& parameters = reply["parameters"];
    EXPECT_EQ(parameters["seed"], -1); // the request as read, with its defaults
    EXPECT_EQ(parameters["sampler_index"], "Euler");
    EXPECT_EQ(parameters["cfg_scale"], 7.0);
    EXPECT_FALSE(parameters.contains("invented_field"));

    const ordered_json description = info(reply);
    // The seed really used is reported here, while the echoed parameters above keep the -1 of the
    // request.
    const auto seed = description["seed"].get<long long>();
    EXPECT_GE(seed, 0);
    EXPECT_EQ(description["all_seeds"], ordered_json::array({seed}));
    EXPECT_EQ(description["index_of_first_image"], 0);
    EXPECT_EQ(description["sd_model_name"], "photorealVision_v51");
    const std::string infotext = description["infotexts"][0];
    // The picture carries its own settings: the first text chunk has the key "parameters" and the
    // same text as the reply. at() throws if the picture has no chunks, which fails the test.
    EXPECT_EQ(png.texts.at(0).first, "parameters");
    EXPECT_EQ(png.texts.at(0).second, infotext);
    // The whole text is fixed apart from the random seed, which is put in from the reply. The
    // number format counts too: the scale is written 7.0, not 7.
    EXPECT_EQ(infotext, "a lighthouse\nSteps: 4, Sampler: Euler, CFG scale: 7.0, Seed: " +
                            std::to_string(seed) +
                            ", Size: 512x512, Model hash: a0e565a148, Model: photorealVision_v51, "
                            "Version: diffusion-preview 1.0.0");

    // Two random seeds in a row differ.
    EXPECT_NE(info(job("/sdapi/v1/txt2img", {{"steps", 1}}))["seed"],
              info(job("/sdapi/v1/txt2img", {{"steps", 1}}))["seed"]);
}

TEST_F(ServerJobsTest, SameSettingsGiveTheSameBytes) {
    // The seed is given, since a missing one would be picked at random and no two runs would
    // match.
    const ordered_json body = {{"prompt", "a quiet harbour, dusk"},
                               {"negative_prompt", "text"},
                               {"seed", 1234},
                               {"steps", 3},
                               {"width", 320},
                               {"height", 192}};
    const ordered_json first = job("/sdapi/v1/txt2img", body);
    // Compares the encoded pictures, so the PNG bytes with their embedded settings must repeat as
    // well as the pixels.
    EXPECT_EQ(job("/sdapi/v1/txt2img", body)["images"], first["images"]);
    ordered_json otherSeed = body;
    otherSeed["seed"] = 1235;
    EXPECT_NE(job("/sdapi/v1/txt2img", otherSeed)["images"], first["images"]);
    // Width and height differ, so swapping them somewhere would be noticed.
    EXPECT_EQ(picture(first, 0).width, 320);
    EXPECT_EQ(picture(first, 0).height, 192);
}

TEST_F(ServerJobsTest, AHiresPassPaintsAtTheSecondPassSize) {
    struct Case {
        const char* name;
        ordered_json body;
        int width, height;
        // A piece of the settings text that only this way of asking for a second pass has to
        // produce.
        std::string entry;
    };
    // All cases start from 64x48. A scale of 1.5 gives 96x72, and an explicit resize to 80x80
    // ignores the original proportions. In the legacy form the requested size is the final one,
    // the first pass is the smaller 32x24, and enable_hr is not sent at all.
    const Case cases[] = {
        {"scaled", {{"enable_hr", true}, {"hr_scale", 1.5}}, 96, 72, "Hires upscale: 1.5"},
        {"resized",
         {{"enable_hr", true}, {"hr_resize_x", 80}, {"hr_resize_y", 80}},
         80,
         80,
         "Hires resize: 80x80"},
        {"legacy first pass",
         {{"firstphase_width", 32}, {"firstphase_height", 24}},
         64,
         48,
         "Hires upscaler: Latent"},
    };
    for (const Case& c : cases) {
        ordered_json body = {{"seed", 2}, {"steps", 1}, {"width", 64}, {"height", 48}};
        // The case's fields are laid over the common ones.
        body.update(c.body);
        const ordered_json reply = job("/sdapi/v1/txt2img", body);
        EXPECT_EQ(picture(reply, 0).width, c.width) << c.name;
        EXPECT_EQ(picture(reply, 0).height, c.height) << c.name;
        const std::string infotext = info(reply)["infotexts"][0];
        // No case sends a strength, so 0.75 is the default and has to be written out even so.
        EXPECT_NE(infotext.find("Denoising strength: 0.75"), std::string::npos) << c.name;
        EXPECT_NE(infotext.find(c.entry), std::string::npos) << c.name << ": " << infotext;
    }
}

TEST_F(ServerJobsTest, BatchesReturnOnePicturePerItemAndTheGridOnlyWhenSaved) {
    struct Case {
        int batchSize, iterations;
        bool saveImages;
        // Counts everything in "images", the grid included.
        std::size_t images;
        // 1 when a grid comes first and moves the pictures back by one, otherwise 0.
        int firstImage;
    };
    // Two batches of one iteration and one batch of two both make a grid over all their pictures:
    // 4x1 and 2x2 each give 4 and a grid. A single picture gets no grid even when saved.
    for (const Case c : {Case{2, 1, false, 2, 0}, Case{4, 1, true, 5, 1}, Case{2, 2, true, 5, 1},
                         Case{1, 1, true, 1, 0}, Case{3, 1, true, 4, 1}}) {
        const ordered_json reply = job("/sdapi/v1/txt2img", {{"prompt", "tiles"},
                                                             {"seed", 10},
                                                             {"steps", 1},
                                                             {"width", 64},
                                                             {"height", 64},
                                                             {"batch_size", c.batchSize},
                                                             {"n_iter", c.iterations},
                                                             {"save_images", c.saveImages}});
        const std::string label = std::to_string(c.batchSize) + "x" + std::to_string(c.iterations) +
                                  (c.saveImages ? " saved" : "");
        ASSERT_EQ(reply["images"].size(), c.images) << label;
        const ordered_json description = info(reply);
        EXPECT_EQ(description["index_of_first_image"], c.firstImage) << label;
        // The grid has a settings text of its own, so this list is as long as the list of images.
        EXPECT_EQ(description["infotexts"].size(), c.images) << label;
        const int pictures = c.batchSize * c.iterations;
        EXPECT_EQ(description["all_seeds"].size(), std::size_t(pictures)) << label;
        // Seeds count up from the given one over all iterations: four pictures use 10 to 13. The
        // grid has no seed.
        EXPECT_EQ(description["all_seeds"].back(), 10 + pictures - 1) << label;
        if (c.firstImage == 1) {
            // Three pictures take two rows like four do, with one cell left over.
            const int rows = pictures == 3 ? 2 : pictures == 4 ? 2 : 1;
            const Picture grid = picture(reply, 0);
            EXPECT_EQ(grid.height, 64 * rows) << label;
            // The column count is rounded up: 3 pictures in 2 rows give (3 + 2 - 1) / 2 = 2
            // columns, so the grid is 128 wide.
            EXPECT_EQ(grid.width, 64 * ((pictures + rows - 1) / rows)) << label;
            // The grid's first cell is the first picture.
            const Picture first = picture(reply, 1);
            // Compares one row only. In the 64 wide picture, pixel(64, 10) is the end of row 10;
            // the grid's rows are longer, so the two buffers line up only within a row.
            EXPECT_TRUE(std::equal(first.pixel(0, 10), first.pixel(64, 10), grid.pixel(0, 10)))
                << label;
        }
    }
    const ordered_json silent = job(
        "/sdapi/v1/txt2img", {{"steps", 1}, {"width", 64}, {"height", 64}, {"send_images", false}});
    // An empty list and not null, so that clients can still loop over it.
    EXPECT_EQ(silent["images"], ordered_json::array());
}

TEST_F(ServerJobsTest, Img2ImgMovesFromTheInputToThePaintingByDenoisingStrength) {
    // The same size as the requested picture, so no resizing can alter the pixels before the exact
    // comparison at strength 0.
    const Picture input = rampPicture(256, 256);
    // The reference for full strength. It shares prompt, seed, steps and size with the img2img
    // jobs, because the painting depends on them.
    const ordered_json painted =
        job("/sdapi/v1/txt2img",
            {{"prompt", "a garden"}, {"seed", 5}, {"steps", 8}, {"width", 256}, {"height", 256}});
    const auto img2img = [&](double strength) {
        return picture(job("/sdapi/v1/img2img", {{"prompt", "a garden"},
                                                 {"seed", 5},
                                                 {"steps", 8},
                                                 {"width", 256},
                                                 {"height", 256},
                                                 {"init_images", {base64Png(input)}},
                                                 {"denoising_strength", strength}}),
                       0);
    };
    // Exact equality is possible because the input is sent as PNG, which loses nothing.
    EXPECT_EQ(img2img(0.0).rgb, input.rgb);
    EXPECT_EQ(img2img(1.0).rgb, picture(painted, 0).rgb);
    const Picture half = img2img(0.5);
    const Picture target = picture(painted, 0);
    // Samples about 200 of the 196608 bytes. 997 is not a multiple of 3, so the samples move
    // through all three colour channels.
    for (std::size_t i = 0; i < half.rgb.size(); i += 997) {
        const int low = std::min(input.rgb[i], target.rgb[i]);
        const int high = std::max(input.rgb[i], target.rgb[i]);
        // At half strength each byte must lie between input and painting, whichever of the two is
        // larger, with 1 allowed for rounding.
        EXPECT_GE(half.rgb[i], low - 1);
        EXPECT_LE(half.rgb[i], high + 1);
    }
}

TEST_F(ServerJobsTest, AMaskChangesOnlyItsWhiteArea) {
    const Picture input = rampPicture(256, 128);
    // Black on the left and white from x = 128 on.
    Picture mask = flatPicture(256, 128, 0, 0, 0);
    for (int y = 0; y < 128; ++y)
        for (int x = 128; x < 256; ++x)
            std::fill_n(mask.pixel(x, y), 3, 255);
    const std::string jpeg = base64Jpeg(input);
    // JPEG loses detail, so kept pixels equal the decoded file and not the ramp it was made from.
    const Picture sent = decodeBase64Picture(jpeg)->picture; // what the server composites against
    // Inverting swaps the two halves: with 1 the white side is kept and the black side repainted.
    for (const int invert : {0, 1}) {
        const ordered_json reply = job("/sdapi/v1/img2img", {{"prompt", "a red door"},
                                                             {"seed", 9},
                                                             {"steps", 2},
                                                             {"width", 256},
                                                             {"height", 128},
                                                             {"init_images", {jpeg}},
                                                             {"mask", base64Png(mask)},
                                                             {"mask_blur", 4},
                                                             {"denoising_strength", 0.9},
                                                             {"inpainting_fill", 1},
                                                             {"inpainting_mask_invert", invert}});
        const Picture out = picture(reply, 0);
        // The names fit the case without inversion; with it, keptLeft counts pixels on the right
        // and changedRight those on the left.
        std::size_t keptLeft = 0, changedRight = 0, total = 0;
        for (int y = 0; y < 128; ++y) {
            // Covers 100 columns from each outer edge, which stays 28 away from the boundary at
            // 128 where the blur mixes both sides.
            for (int x = 0; x < 100; ++x) { // clear of the blurred edge
                // For x = 10 without inversion, column 10 must be kept and column 245 changed;
                // with inversion it is the other way round.
                const int kept = invert ? 255 - x : x;
                const int changed = invert ? x : 255 - x;
                keptLeft +=
                    std::equal(out.pixel(kept, y), out.pixel(kept, y) + 3, sent.pixel(kept, y));
                // Looks at the first channel only and asks for a difference above 12, so small
                // deviations do not count as repainting.
                changedRight +=
                    std::abs(int(out.pixel(changed, y)[0]) - int(sent.pixel(changed, y)[0])) > 12;
                ++total;
            }
        }
        // Outside the mask every pixel must match exactly, since the input is put back there and
        // not painted again.
        EXPECT_EQ(keptLeft, total) << "invert " << invert;
        // Half is enough, because the painting can come close to the input at some pixels by
        // chance.
        EXPECT_GT(changedRight, total / 2) << "invert " << invert;
        EXPECT_NE(info(reply)["infotexts"][0].get<std::string>().find("Mask blur: 4"),
                  std::string::npos);
    }
}

TEST_F(ServerJobsTest, TheUpscaleScriptScalesTheInputToWholeTiles) {
    struct Case {
        // The scaled size is rounded up to a multiple of 64: 414 * 2 = 828 becomes 832, 200 * 4 =
        // 800 becomes 832, and 100 * 4 = 400 becomes 448. 256 * 2 = 512 already fits.
        int width, height, scale, expectedWidth, expectedHeight;
    };
    for (const Case c : {Case{256, 414, 2, 512, 832}, Case{200, 100, 4, 832, 448}}) {
        // The script reads its arguments by position, so none may be left out or moved. The 3 at
        // index 8 selects the upscaler, and the last value is the scale.
        ordered_json args = ordered_json::array(
            {nullptr, 512, 0, 8, 32, 64, 0.35, 32, 3, true, 0, true, 8, 0, 2, 0, 0, c.scale});
        const ordered_json reply =
            job("/sdapi/v1/img2img", {{"prompt", "sharp"},
                                      {"seed", 3},
                                      {"steps", 1},
                                      {"batch_size", 4},
                                      {"denoising_strength", 0.2},
                                      {"init_images", {base64Jpeg(rampPicture(c.width, c.height))}},
                                      {"script_name", "Ultimate SD upscale"},
                                      {"script_args", args}});
        ASSERT_EQ(reply["images"].size(), 1u); // the script runs one picture
        const Picture out = picture(reply, 0);
        EXPECT_EQ(out.width, c.expectedWidth);
        EXPECT_EQ(out.height, c.expectedHeight);
        // Index 3 of the upscaler list has to turn up here under its name.
        EXPECT_NE(info(reply)["infotexts"][0].get<std::string>().find(
                      "Ultimate SD upscale upscaler: ESRGAN_4x"),
                  std::string::npos);
    }
}

TEST_F(ServerJobsTest, ControlNetUnitsSteerThePictureAndAppendTheirMaps) {
    const std::string pose = base64Jpeg(figurePicture(128, 128));
    // Builds a working unit and lays the case's changes over it.
    const auto unit = [&](ordered_json extra) {
        ordered_json u = {{"input_image", pose},
                          {"module", "openpose_full"},
                          {"model", "control_v11p_sd15_openpose [cab727d4]"},
                          {"weight", 1.0},
                          {"resize_mode", "Crop and Resize"},
                          {"enabled", true}};
        // unit({}) passes null and not an empty object, and update would throw on that.
        if (extra.is_object())
            u.update(extra);
        return u;
    };
    const auto run = [&](ordered_json units, ordered_json extra = ordered_json::object()) {
        ordered_json body = {
            {"prompt", "a dancer"}, {"seed", 77},
            {"steps", 2},           {"width", 128},
            {"height", 128},        {"alwayson_scripts", {{"controlnet", {{"args", units}}}}}};
        // Top-level fields in extra replace those above, which the batch job at the end uses.
        body.update(extra);
        return job("/sdapi/v1/txt2img", body);
    };
    const ordered_json without = run(ordered_json::array());
    const ordered_json with = run({unit({})});
    ASSERT_EQ(with["images"].size(), 2u); // the picture, then the detected map
    // Seed and prompt are the same in both jobs, so the unit alone accounts for the difference.
    EXPECT_TRUE(picture(with, 0).rgb != picture(without, 0).rgb);
    EXPECT_NE(info(with)["infotexts"][0].get<std::string>().find(
                  "ControlNet 0: \"Module: openpose_full, Model: control_v11p_sd15_openpose "
                  "[cab727d4], Weight: 1.0, Resize Mode: Crop and Resize"),
              std::string::npos);
    // The detected map adds an image but no settings entry, unlike a grid, so the two lists differ
    // in length here.
    EXPECT_EQ(info(with)["infotexts"].size(), 1u);

    struct Case {
        const char* name;
        ordered_json units;
        std::size_t images;
    };
    // Each active unit that saves its map adds one image to the single picture: two units give 1 +
    // 2 = 3. A count of 1 means the map was held back or the unit was left out, without the job
    // failing.
    const Case cases[] = {
        {"map not saved", {unit({{"save_detected_map", false}})}, 1},
        {"two units, depth second", {unit({}), unit({{"module", "depth_leres++"}})}, 3},
        {"not enabled", {unit({{"enabled", false}})}, 1},
        {"integer resize mode is skipped", {unit({{"resize_mode", 0}})}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.units)["images"].size(), c.images) << c.name;
    // With a grid, the maps still come after every picture.
    const ordered_json batch = run({unit({})}, {{"batch_size", 2}, {"save_images", true}});
    // The grid, two pictures and one map: the unit adds its map once for the job, not once for
    // each picture.
    ASSERT_EQ(batch["images"].size(), 4u);
    EXPECT_EQ(info(batch)["index_of_first_image"], 1);
    // The widths tell the entries apart: the grid holds two 128 wide pictures side by side, and
    // the map at the end is as wide as one picture.
    EXPECT_EQ(picture(batch, 0).width, 256);
    EXPECT_EQ(picture(batch, 3).width, 128);
}
