/*
 * Runs one job from request to encoded PNG files. The sampler, model, seeds and upscaler are
 * settled first, then the input pictures are decoded and brought to the output size, and the total
 * pixel count is checked. Only then does the job appear in the progress tracker, where it waits
 * through its steps and paints a batch at the end of each iteration. The results are encoded in a
 * fixed order: grid if any, pictures, then ControlNet maps. Seeds, pictures and infotexts are
 * matched by picture index, so they must grow in step.
 */
#include "Generator.h"

#include "ApiErrors.h"
#include "Grid.h"
#include "JobInfotext.h"
#include "Painter.h"
#include "PictureFile.h"
#include "Samplers.h"
#include "Upscalers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace mureva::diffusion {
namespace {

// Limits each side of the upscale script's target; the size of a second pass is checked when the
// request is read.
constexpr int maxSide = 4096;
// What one job may ask to be painted in all: 512 pictures of 512 x 512.
constexpr double maxJobPixels = double(1 << 27);

struct ControlInput {
    // Points into the request's controlNetUnits, so the request must outlive the decoded inputs.
    const ControlNetUnit* unit;
    Picture input; // at the job's size
    GreyPicture map;
};

// The decoded inputs of a job, brought to the size of its pictures.
struct JobInputs {
    int width = 0, height = 0;
    // Empty for txt2img, which is how paintItem recognises a job without input pictures.
    std::vector<Picture> bases; // img2img: the input pictures at the output size
    std::optional<GreyPicture> mask;
    std::vector<ControlInput> controls;
};

// For pictures the job cannot do without, the input pictures and the mask. A ControlNet picture
// that fails to decode only costs its unit.
Outcome<Picture> decodeOrRefuse(const std::string& base64) {
    auto decoded = decodeBase64Picture(base64);
    if (!decoded)
        return ApiFailure(500, "Invalid encoded image");
    return std::move(decoded->picture);
}

FitMode img2imgFit(int resizeMode) {
    switch (resizeMode) {
    case 1:
        return FitMode::CropToCover;
    case 2:
        return FitMode::FitAndFill;
    default:
        return FitMode::Stretch; // 0 just resize, 3 latent upscale
    }
}

Picture flatPicture(int width, int height, std::array<std::uint8_t, 3> colour) {
    Picture out(width, height);
    for (std::size_t i = 0; i < out.rgb.size(); i += 3)
        std::copy(colour.begin(), colour.end(), &out.rgb[i]);
    return out;
}

Picture meanColourPicture(const Picture& source) {
    std::array<std::uint64_t, 3> sum{};
    // Bytes are interleaved as red, green, blue, so the index modulo 3 selects the channel. The
    // sums are 64-bit so that large pictures cannot overflow them.
    for (std::size_t i = 0; i < source.rgb.size(); ++i)
        sum[i % 3] += source.rgb[i];
    // The minimum of 1 avoids a division by zero for a picture without pixels.
    const std::uint64_t count = std::max<std::uint64_t>(1, source.rgb.size() / 3);
    return flatPicture(
        source.width, source.height,
        {std::uint8_t(sum[0] / count), std::uint8_t(sum[1] / count), std::uint8_t(sum[2] / count)});
}

// Gives an empty name when the job does not upscale. The negative check comes before the cast to
// size_t, which would turn -1 into a huge index.
Outcome<std::string> upscalerName(const GenerationRequest& r) {
    if (!r.upscale)
        return std::string();
    const auto list = upscalers();
    if (r.upscale->upscalerIndex < 0 || std::size_t(r.upscale->upscalerIndex) >= list.size())
        return ApiFailure(422, "Upscaler index " + std::to_string(r.upscale->upscalerIndex) +
                                   " not found");
    return std::string(list[std::size_t(r.upscale->upscalerIndex)].name);
}

Outcome<JobInputs> decodeInputs(const GenerationRequest& r, const std::string& upscaler) {
    JobInputs in;
    in.width = r.hires ? r.hiresWidth : r.width;
    in.height = r.hires ? r.hiresHeight : r.height;
    // Kept at their own size because the upscale target is computed from the first one, and a
    // ControlNet unit without a picture fits that one by its own resize mode.
    std::vector<Picture> originals;
    for (const std::string& image : r.initImages) {
        Outcome<Picture> original = decodeOrRefuse(image);
        if (!original)
            return original.refusal();
        originals.push_back(std::move(*original));
    }
    // Only the first picture is upscaled, though the others were decoded too and an unreadable one
    // has already refused the job.
    if (r.upscale && !originals.empty()) {
        const Size target = upscaleTarget(*r.upscale, {r.width, r.height},
                                          {originals[0].width, originals[0].height});
        if (target.width < 8 || target.height < 8 || target.width > maxSide ||
            target.height > maxSide)
            return ApiFailure(422, "Upscaled size " + std::to_string(target.width) + "x" +
                                       std::to_string(target.height) + " is outside 8 to " +
                                       std::to_string(maxSide));
        in.width = target.width;
        in.height = target.height;
        // Every upscaler other than "Nearest" is painted with bilinear resizing.
        in.bases.push_back(upscaler == "Nearest"
                               ? resizeNearest(originals[0], in.width, in.height)
                               : resizeBilinear(originals[0], in.width, in.height));
    } else {
        for (const Picture& original : originals)
            in.bases.push_back(fitPicture(original, in.width, in.height, img2imgFit(r.resizeMode)));
    }
    if (r.mask) {
        const Outcome<Picture> maskPicture = decodeOrRefuse(*r.mask);
        if (!maskPicture)
            return maskPicture.refusal();
        // Blurring follows resizing, so the radius counts in output pixels rather than in those of
        // the mask as sent. Inversion comes last: 200 becomes 55.
        GreyPicture mask =
            blurGrey(resizeGrey(toGrey(*maskPicture), in.width, in.height), r.maskBlur);
        if (r.invertMask)
            for (std::uint8_t& v : mask.value)
                v = std::uint8_t(255 - v);
        in.mask = std::move(mask);
    }
    for (const ControlNetUnit& unit : r.controlNetUnits) {
        std::optional<Picture> source;
        // A unit whose own picture cannot be decoded is skipped and does not fall back to the
        // input picture; that fallback is for units without one. In txt2img such a unit has no
        // source and is skipped too.
        if (!unit.image.empty()) {
            if (auto decoded = decodeBase64Picture(unit.image))
                source = std::move(decoded->picture);
        } else if (!originals.empty()) {
            source = originals[0];
        }
        if (!source) // the extension skips a unit it cannot read
            continue;
        Picture fitted = fitPicture(*source, in.width, in.height, unit.resizeMode);
        // The map is made from the fitted picture so that both match the job's size, and before
        // that picture is moved away on the next line.
        GreyPicture map = detectControlMap(fitted, unit.module);
        in.controls.push_back({&unit, std::move(fitted), std::move(map)});
    }
    return in;
}

int samplingSteps(const GenerationRequest& r) {
    // With strength 0.75 and 20 steps this gives 15 + 1 = 16. The cap at 0.999 keeps full strength
    // from exceeding the request: 19.98 is cut to 19, plus 1 is 20. Strength 0 still runs one
    // step.
    if (r.kind == JobKind::Img2Img) // img2img runs only the denoised share of the steps
        return int(std::min(r.denoisingStrength, 0.999) * r.steps) + 1;
    // A second pass adds its own steps, or the first pass's count when none are given: 20 steps
    // become 30 with hiresSteps 10, and 40 with 0.
    return r.steps + (r.hires ? (r.hiresSteps > 0 ? r.hiresSteps : r.steps) : 0);
}

Picture paintItem(const GenerationRequest& r, const JobInputs& in, std::int64_t seed,
                  std::size_t index) {
    // Painted directly at the final size, even with a second pass. Control maps are applied before
    // the mix with the input picture, so denoising strength weakens their effect along with the
    // rest of the painting.
    Picture painted =
        paintPicture({r.prompt, r.negativePrompt, seed, in.width, in.height, r.steps, r.cfgScale});
    for (const ControlInput& control : in.controls)
        applyControlMap(painted, control.input, control.map, *control.unit);
    if (in.bases.empty())
        return painted;
    // Input pictures are taken in turn: with two of them, pictures 0 to 3 use 0, 1, 0, 1.
    const Picture& base = in.bases[index % in.bases.size()];
    const float strength = float(r.denoisingStrength);
    if (!in.mask)
        return mixPictures(base, painted, strength);
    // Chooses what lies beneath the new painting in a masked job: the input itself, its mean
    // colour, or mid grey. Any other mode uses the painting, so both sides of the mix are then the
    // same picture.
    Picture under = r.inpaintingFill == 1   ? base
                    : r.inpaintingFill == 0 ? meanColourPicture(base)
                    : r.inpaintingFill == 3 ? flatPicture(in.width, in.height, {128, 128, 128})
                                            : painted;
    return composite(base, mixPictures(under, painted, strength), *in.mask);
}

} // namespace

Generator::Generator(ModelCatalog& models, ProgressTracker& progress,
                     std::chrono::milliseconds stepTime)
    : models_(models)
    , progress_(progress)
    , stepTime_(stepTime)
    , random_(std::random_device{}()) {}

std::int64_t Generator::randomSeed() {
    // Within 32-bit signed range, so clients with 32-bit seed fields read it.
    return std::int64_t(random_() % 2147483647u);
}

Outcome<JobResult> Generator::run(const GenerationRequest& r) {
    JobResult job;
    const ResolvedSampler sampler = resolveSampler(r.sampler, r.scheduler);
    job.sampler = std::string(sampler.sampler->name);
    job.scheduler = sampler.scheduler;
    job.model = &models_.current();
    if (r.overrides.checkpoint) {
        // An unknown checkpoint keeps the loaded one, as the web UI falls back.
        if (const ModelEntry* found = models_.find(*r.overrides.checkpoint)) {
            // The checkpoint applies to this job in either case; it becomes the catalog's current
            // model for later jobs only if the client asked not to restore settings.
            job.model = found;
            if (!r.restoreSettingsAfterwards)
                models_.setCurrent(*found);
        }
    }
    // Drops the file extension: "a.b.pt" becomes "a.b". Without a dot rfind returns npos and
    // substr keeps the whole name.
    if (r.overrides.vae && *r.overrides.vae != "None" && *r.overrides.vae != "Automatic")
        job.vae = r.overrides.vae->substr(0, r.overrides.vae->rfind('.'));
    const int batch = r.upscale ? 1 : r.batchSize; // the upscale script runs one picture
    const int iterations = r.upscale ? 1 : r.nIter;
    const std::int64_t seed = r.seed == -1 ? randomSeed() : r.seed;
    const std::int64_t subseed = r.subseed == -1 ? randomSeed() : r.subseed;
    for (int i = 0; i < batch * iterations; ++i) {
        // With seed 100 and four pictures the seeds are 100 to 103. Once a subseed strength is
        // set, all four keep 100 and only the subseeds count up, so the pictures are variations of
        // one seed.
        job.seeds.push_back(seed + (r.subseedStrength == 0.0 ? i : 0));
        job.subseeds.push_back(subseed + i);
    }
    const Outcome<std::string> upscalerFound = upscalerName(r);
    if (!upscalerFound)
        return upscalerFound.refusal();
    const std::string& upscaler = *upscalerFound;
    const Outcome<JobInputs> decoded = decodeInputs(r, upscaler);
    if (!decoded)
        return decoded.refusal();
    const JobInputs& in = *decoded;
    // Computed in double because the product can exceed an int. The check has to wait for
    // decodeInputs, since an upscale job learns its size there. Exactly the limit passes: eight
    // pictures of 4096x4096 are 134217728 pixels.
    const double pixels = double(batch) * iterations * in.width * in.height;
    if (pixels > maxJobPixels)
        return ApiFailure(422, "The job asks for " + std::to_string(std::llround(pixels)) +
                                   " pixels, more than the " +
                                   std::to_string(std::llround(maxJobPixels)) +
                                   " one job may paint");
    job.width = in.width;
    job.height = in.height;
    job.steps = r.steps;
    job.batchSize = batch;
    job.extraParameters = jobExtraParameters(r, upscaler);

    std::vector<Picture> pictures;
    {
        const int steps = samplingSteps(r);
        // Comes after the last refusal, so a refused job never shows up as running.
        progress_.beginJob(r.kind == JobKind::Txt2Img ? "scripts_txt2img" : "scripts_img2img",
                           iterations, steps);
        job.jobTimestamp = progress_.snapshot().jobTimestamp;
        bool interrupted = false;
        for (int iteration = 0; iteration < iterations && !interrupted; ++iteration) {
            progress_.beginIteration(iteration);
            for (int step = 1; step <= steps && !interrupted; ++step) {
                // The steps only pass time and report progress; the painting happens after them. A
                // step cut short by an interrupt is not reported as done.
                interrupted = !progress_.waitStep(stepTime_);
                if (!interrupted)
                    progress_.setStep(step);
            }
            // As the web UI decodes what an interrupted sampling has so far, the
            // current iteration still yields its pictures; later ones never start.
            for (int item = 0; item < batch; ++item) {
                // Follows the order in which the seeds were pushed: iteration 1, item 2 in batches
                // of 4 is picture 6.
                const std::size_t index = std::size_t(iteration * batch + item);
                pictures.push_back(paintItem(r, in, job.seeds[index], index));
            }
        }
    }
    if (r.upscale && r.upscale->seamsFixType != 0) {
        // The seams-fix pass returns its own, slightly redrawn picture.
        const Picture redraw = paintPicture(
            {r.prompt, r.negativePrompt, seed, in.width, in.height, r.steps, r.cfgScale});
        // There is a front picture even after an interrupt, because the current iteration still
        // paints. A seams-fix denoise of 0.35 mixes in the redraw at 0.0875.
        pictures.push_back(
            mixPictures(pictures.front(), redraw, float(r.upscale->seamsFixDenoise) * 0.25f));
        // An upscale job starts with one picture and one seed, so these entries land at index 1,
        // where pictureInfotext finds them for the added picture.
        job.seeds.push_back(seed);
        job.subseeds.push_back(subseed);
    }

    // Adds only the file; the callers push infotexts themselves, because the control maps get none
    // in that list.
    const auto encode = [&](const Picture& picture, const std::string& infotext) {
        job.pngFiles.push_back(encodePng(picture, {{"parameters", infotext}}));
    };
    const std::string firstInfotext = pictureInfotext(r, job, 0);
    // The grid goes first and shifts the pictures by one, which indexOfFirstImage tells the
    // client. Its infotext is pushed as well, so files and infotexts stay aligned up to the last
    // picture.
    if (r.saveImages && pictures.size() >= 2) {
        encode(makeGrid(pictures), firstInfotext);
        job.infotexts.push_back(firstInfotext);
        job.indexOfFirstImage = 1;
    }
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        job.infotexts.push_back(i == 0 ? firstInfotext : pictureInfotext(r, job, i));
        encode(pictures[i], job.infotexts.back());
    }
    // Maps follow all pictures and carry the first infotext inside the PNG only. A grid, four
    // pictures and one map make six files but five infotexts.
    for (const ControlInput& control : in.controls)
        if (control.unit->saveDetectedMap)
            encode(detectedMapPicture(control.map, control.unit->module), firstInfotext);
    return job;
}

} // namespace mureva::diffusion
