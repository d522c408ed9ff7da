/*
 * Checks the picture code and its helpers in process: encoding and decoding, fitting and mixing,
 * grids, upscale sizes, progress figures, sampler names and the painter. The inputs are small
 * made-up pictures or plain numbers, so the expected values can be worked out by hand. Results are
 * compared exactly where nothing may be lost, and with a tolerance where JPEG, blending or
 * floating point rounds. One test runs a whole job through the generator and watches it through
 * the progress tracker they share.
 */
#include "Generator.h"
#include "Grid.h"
#include "JpegDecoder.h"
#include "Painter.h"
#include "PictureFile.h"
#include "Progress.h"
#include "Samplers.h"
#include "UpscaleScript.h"
#include "mureva/common/Base64.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

using namespace mureva::diffusion;
using namespace mureva::diffusion::testing;

TEST(PngCodec, KeepsPixelsAndTextChunksOfEitherEncoding) {
    // A row of 37 pixels takes 111 bytes, so code that padded rows to an even boundary would fail
    // the comparison.
    const Picture picture = rampPicture(37, 23);
    const TextChunks texts = {{"parameters", "a cat\nSteps: 20, Seed: 1"},
                              {"latin", "café"},        // fits Latin-1: a tEXt chunk
                              {"wide", "猫, ☕ and é"}}; // does not: an iTXt chunk
    const std::string file = encodePng(picture, texts);
    // In a PNG the keyword directly follows the chunk type, so finding the two joined shows which
    // kind of chunk was written.
    EXPECT_NE(file.find("tEXtlatin"), std::string::npos);
    EXPECT_NE(file.find("iTXtwide"), std::string::npos);
    const auto decoded = decodePng(file);
    // Ends the test before an empty result is dereferenced.
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->picture.width, 37);
    EXPECT_EQ(decoded->picture.rgb, picture.rgb);
    EXPECT_EQ(decoded->texts, texts);
}

TEST(PictureFile, ReadsPngAndJpegFromBase64AndRefusesTheRest) {
    const Picture picture = rampPicture(64, 48);
    const auto fromJpeg = decodeBase64Picture(base64Jpeg(picture));
    ASSERT_TRUE(fromJpeg);
    EXPECT_EQ(fromJpeg->picture.width, 64);
    EXPECT_EQ(fromJpeg->picture.height, 48);
    EXPECT_NEAR(fromJpeg->picture.pixel(63, 0)[0], 255, 12); // lossy, but the same picture

    const std::string png = base64Png(picture);
    const auto withPrefix = decodeBase64Picture("data:image/png;base64," + png);
    ASSERT_TRUE(withPrefix);
    EXPECT_EQ(withPrefix->picture.rgb, picture.rgb);
    // A line break in the middle of the base64 must not make the picture unreadable.
    const auto wrapped = decodeBase64Picture(png.substr(0, 40) + "\r\n" + png.substr(40));
    ASSERT_TRUE(wrapped);

    const std::string file = encodePng(picture, {});
    const std::string jpeg = encodeJpeg(picture);
    // The last three are real pictures cut short. A PNG closes with a 12-byte IEND chunk, so
    // taking 20 bytes off also cuts into the chunk before it. A decoder that returned the part it
    // could read would fail here.
    for (const std::string& bad :
         {std::string("not base64 at all!"), std::string("aGVsbG8="),
          base64Png(picture).substr(0, 200),
          mureva::common::base64Encode(file.substr(0, file.size() - 20)),
          mureva::common::base64Encode(jpeg.substr(0, jpeg.size() * 2 / 3))})
        EXPECT_FALSE(decodeBase64Picture(bad)) << bad.substr(0, 30);
}

TEST(Picture, FitModesGiveTheTargetSizeAndKeepTheRightPart) {
    // The target is square, so cropping keeps the middle 100 of the 200 columns. Its left edge
    // then comes from about column 50, a quarter of the way along the red ramp, while stretching
    // keeps column 0 at the edge.
    const Picture wide = rampPicture(200, 100); // red grows to the right
    for (FitMode mode : {FitMode::Stretch, FitMode::CropToCover, FitMode::FitAndFill}) {
        const Picture fitted = fitPicture(wide, 100, 100, mode);
        EXPECT_EQ(fitted.width, 100);
        EXPECT_EQ(fitted.height, 100);
    }
    // Cropping keeps the middle: the left edge is no longer black-red.
    EXPECT_GT(fitPicture(wide, 100, 100, FitMode::CropToCover).pixel(0, 50)[0], 50);
    EXPECT_LT(fitPicture(wide, 100, 100, FitMode::Stretch).pixel(0, 50)[0], 5);
    // Fitting leaves bands above and below, filled from the edge rows.
    const Picture filled = fitPicture(wide, 100, 100, FitMode::FitAndFill);
    // Fitted whole, 200x100 shrinks to 100x50 and leaves 25 rows free above and below. Row 25 is
    // thus the first row of the picture itself, and row 0 must repeat it.
    EXPECT_EQ(filled.pixel(50, 0)[1], filled.pixel(50, 25)[1]);
    // The same size is left exactly as it is.
    EXPECT_EQ(fitPicture(wide, 200, 100, FitMode::CropToCover).rgb, wide.rgb);
}

TEST(Picture, CompositeTakesBlackFromOutsideAndWhiteFromInside) {
    const Picture outside = flatPicture(4, 1, 10, 20, 30);
    const Picture inside = flatPicture(4, 1, 200, 210, 220);
    const GreyPicture mask{4, 1, {0, 255, 128, 0}};
    const Picture out = composite(outside, inside, mask);
    EXPECT_EQ(out.pixel(0, 0)[0], 10);
    EXPECT_EQ(out.pixel(1, 0)[0], 200);
    // 128 of 255 is just over half: 10 + 190 * 128 / 255 is about 105.4, and the tolerance leaves
    // the rounding open.
    EXPECT_NEAR(out.pixel(2, 0)[0], 105, 1);
    // At the two ends the mix must give back one input exactly, with no rounding.
    EXPECT_EQ(mixPictures(outside, inside, 0.0f).rgb, outside.rgb);
    EXPECT_EQ(mixPictures(outside, inside, 1.0f).rgb, inside.rgb);
}

TEST(Grid, LaysOutRoundSqrtRows) {
    struct Case {
        int count, rows, columns;
    };
    // The row count is the rounded square root, and the columns are as many as it takes to hold
    // the rest. For 3 pictures, 1.73 rounds to 2 rows and needs 2 columns; for 6, 2.45 rounds to 2
    // rows and needs 3.
    for (const Case c : {Case{1, 1, 1}, Case{2, 1, 2}, Case{3, 2, 2}, Case{4, 2, 2}, Case{6, 2, 3},
                         Case{9, 3, 3}, Case{16, 4, 4}}) {
        const GridShape shape = gridShape(c.count);
        EXPECT_EQ(shape.rows, c.rows) << c.count;
        EXPECT_EQ(shape.columns, c.columns) << c.count;
    }
    // Three 3x2 pictures fill a 2 by 2 grid of 6x4 pixels row by row: green lies at the top right,
    // blue at the bottom left, and the fourth cell stays black.
    const Picture grid = makeGrid(
        {flatPicture(3, 2, 255, 0, 0), flatPicture(3, 2, 0, 255, 0), flatPicture(3, 2, 0, 0, 255)});
    EXPECT_EQ(grid.width, 6);
    EXPECT_EQ(grid.height, 4);
    EXPECT_EQ(grid.pixel(4, 0)[1], 255);
    EXPECT_EQ(grid.pixel(1, 3)[2], 255);
    EXPECT_EQ(grid.pixel(4, 3)[0] + grid.pixel(4, 3)[1] + grid.pixel(4, 3)[2], 0); // empty cell
}

TEST(UpscaleScript, RoundsScaledSizesUpToWholeTiles) {
    struct Case {
        int targetType;
        double scale;
        Size input, expected;
    };
    // At scale 1.5, 300 becomes 450 pixels or 7.03 tiles, rounded up to 8 and so 512; 200 becomes
    // 300 or 4.69 tiles, rounded up to 5 and so 320. The last two rows set a scale of 4.0 to show
    // that the other size types ignore it.
    const Case cases[] = {
        {2, 2.0, {512, 512}, {1024, 1024}}, {2, 2.0, {512, 828}, {1024, 1664}},
        {2, 4.0, {828, 512}, {3328, 2048}}, {2, 1.5, {300, 200}, {512, 320}},
        {0, 4.0, {300, 200}, {640, 480}}, // the job's own size
        {1, 4.0, {300, 200}, {800, 600}}, // the custom size
    };
    for (const Case& c : cases) {
        UpscaleSettings s;
        s.targetSizeType = c.targetType;
        s.customScale = c.scale;
        s.customWidth = 800;
        s.customHeight = 600;
        const Size out = upscaleTarget(s, {640, 480}, c.input);
        EXPECT_EQ(out.width, c.expected.width) << c.input.width << "x" << c.input.height;
        EXPECT_EQ(out.height, c.expected.height) << c.input.width << "x" << c.input.height;
    }
}

TEST(Progress, FollowsTheWebUiFormula) {
    struct Case {
        int jobCount, jobNo, step, steps;
        double expected;
    };
    // The figure is 0.01, plus the share of jobs done, plus the current job's share of steps
    // divided by the job count. Job 1 of 2 at step 5 of 20 gives 0.01 + 0.5 + 0.25 / 2 = 0.635. A
    // finished single job would come to 1.01 and is capped at 1.0, and with no jobs the figure is
    // 0.
    for (const Case c : {Case{0, 0, 0, 0, 0.0}, Case{1, 0, 0, 20, 0.01}, Case{1, 0, 10, 20, 0.51},
                         Case{2, 1, 5, 20, 0.01 + 0.5 + 0.125}, Case{1, 0, 20, 20, 1.0}}) {
        ProgressState s;
        s.jobCount = c.jobCount;
        s.jobNo = c.jobNo;
        s.samplingStep = c.step;
        s.samplingSteps = c.steps;
        s.secondsSinceStart = 2.0;
        EXPECT_NEAR(progressFigures(s).progress, c.expected, 1e-9) << c.jobNo << " " << c.step;
    }
    // 49 of 100 steps plus the fixed 0.01 make exactly one half, so the time left equals the one
    // second already spent.
    ProgressState half;
    half.jobCount = 1;
    half.samplingStep = 49;
    half.samplingSteps = 100;
    half.secondsSinceStart = 1.0;
    EXPECT_NEAR(progressFigures(half).etaRelative, 1.0, 1e-9); // half done after a second
}

// A poll between the last step and the reply sees the job at its end, not
// idle (a four-picture job read 0 %, 51 %, 0 %, done); an interrupt asked
// for while idle does not cut the next job short.
TEST(Progress, AJobStaysAtItsEndUntilItsReplyIsMadeAndStartsUninterrupted) {
    ModelCatalog models(builtInModels());
    ProgressTracker progress;
    Generator generator(models, progress, std::chrono::milliseconds(0));
    // Asked for before the job starts; the snapshot below must show the flag cleared.
    progress.interrupt();
    const JobResult result =
        generator
            .run(readGenerationRequest(
                     R"({"steps": 4, "n_iter": 2, "batch_size": 2, "width": 32, "height": 32,
            "save_images": true})",
                     JobKind::Txt2Img)
                     .value())
            .value();
    // Two rounds of two pictures give four files, and the grid is the fifth.
    EXPECT_EQ(result.pngFiles.size(), 5u) << "the grid and all four pictures";
    // Taken after run() has returned but before endJob(), the gap in which a poll must still see a
    // finished job.
    const ProgressState atEnd = progress.snapshot();
    EXPECT_EQ(atEnd.job, "scripts_txt2img");
    EXPECT_FALSE(atEnd.interrupted);
    EXPECT_DOUBLE_EQ(progressFigures(atEnd).progress, 1.0);
    // Ending the job is a step of its own, and it is what takes the figure back to 0.
    progress.endJob();
    EXPECT_EQ(progressFigures(progress.snapshot()).progress, 0.0);
}

TEST(Samplers, ResolveNamesWithScheduleTypesAndFallBack) {
    struct Case {
        const char* requested;
        const char* scheduler;
        const char* sampler;
        const char* schedule;
    };
    // "DPM++ 2M SDE" has "exponential" as its default, so a Karras suffix stays visible there,
    // unlike on "DPM++ 2M". The schedule field may hold an id such as "karras", but the label
    // comes back. An alias resolves to the sampler's main name.
    const Case cases[] = {
        {"Euler a", "", "Euler a", "Automatic"},
        {"DPM++ 2M Karras", "", "DPM++ 2M", "Automatic"}, // Karras is its own default
        {"DPM++ 2M SDE Karras", "", "DPM++ 2M SDE", "Karras"},
        {"Euler", "karras", "Euler", "Karras"},
        {"k_euler_a", "", "Euler a", "Automatic"},
        {"No such sampler", "", "DPM++ 2M", "Automatic"},
        {"", "", "DPM++ 2M", "Automatic"},
    };
    for (const Case& c : cases) {
        const ResolvedSampler r = resolveSampler(c.requested, c.scheduler);
        EXPECT_EQ(r.sampler->name, c.sampler) << c.requested;
        EXPECT_EQ(r.scheduler, c.schedule) << c.requested;
    }
}

TEST(Painter, IsDeterministicAndDependsOnEveryInput) {
    const PaintSettings base{"a red fox in the snow", "blurry", 42, 96, 64, 20, 7.0};
    const Picture reference = paintPicture(base);
    EXPECT_EQ(paintPicture(base).rgb, reference.rgb);
    EXPECT_EQ(reference.width, 96);
    EXPECT_EQ(reference.height, 64);
    // Each copy differs from the base in one field, so a different picture can be put down to that
    // field.
    std::vector<PaintSettings> changed(5, base);
    changed[0].prompt = "a blue fox in the snow";
    changed[1].negativePrompt = "";
    changed[2].seed = 43;
    changed[3].steps = 5;
    changed[4].cfgScale = 12.0;
    for (const PaintSettings& s : changed)
        EXPECT_TRUE(paintPicture(s).rgb != reference.rgb) << s.prompt << " " << s.seed;
}

TEST(Painter, PaintsSmoothPicturesNotNoise) {
    const Picture p = paintPicture({"mountains at dawn with a lake", "", 7, 256, 256, 30, 7.0});
    long long neighbourDifference = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 1; x < p.width; ++x)
            neighbourDifference += std::abs(int(p.pixel(x, y)[1]) - int(p.pixel(x - 1, y)[1]));
    // Each row has one neighbour pair fewer than it has pixels: 256 rows of 255 pairs here.
    const double mean = double(neighbourDifference) / (p.height * (p.width - 1));
    EXPECT_LT(mean, 3.0);          // noise would be near 85
    int lowest = 255, highest = 0; // and not one flat colour either
    // Starting at 1 in steps of 3 walks the green bytes, the same channel the neighbour check
    // above reads.
    for (std::size_t i = 1; i < p.rgb.size(); i += 3) {
        lowest = std::min(lowest, int(p.rgb[i]));
        highest = std::max(highest, int(p.rgb[i]));
    }
    EXPECT_GT(highest - lowest, 60);
}
