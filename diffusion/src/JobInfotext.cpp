/*
 * Builds the ordered settings list behind a picture's infotext. Entries that hold for the whole
 * job are made once by jobExtraParameters, while pictureInfotext adds the seeds of one picture,
 * takes the job-wide entries from the JobResult and passes the list to writeInfotext. Several
 * settings are left out at their default value, which works because parseInfotext puts the same
 * defaults back, so the two sides have to change together.
 */
#include "JobInfotext.h"

#include "Painter.h"
#include "Samplers.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace mureva::diffusion {
namespace {

constexpr std::array<const char*, 4> maskedContentNames = {"fill", "original", "latent noise",
                                                           "latent nothing"};

std::string sizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// Integral settings values print without a fraction, as the web UI's
// integer options do.
std::string numberText(double value) {
    // 31337.0 prints as "31337" and 0.5 as "0.5". The bound keeps the cast within the range of
    // long long and sends infinities to formatFloat.
    return std::floor(value) == value && std::abs(value) < 1e15 ? std::to_string((long long)value)
                                                                : formatFloat(value);
}

void addHires(const GenerationRequest& r, InfotextParameters& extras) {
    if (!r.hires)
        return;
    // The scale is written only if it reproduces both sides after truncation: 515 at 1.5 is 772.5,
    // so the side must be 772. Otherwise the explicit size is written.
    if (r.hiresWidth == int(r.width * r.hiresScale) &&
        r.hiresHeight == int(r.height * r.hiresScale))
        extras.emplace_back("Hires upscale", formatFloat(r.hiresScale));
    else
        extras.emplace_back("Hires resize", sizeText(r.hiresWidth, r.hiresHeight));
    if (r.hiresSteps > 0)
        extras.emplace_back("Hires steps", std::to_string(r.hiresSteps));
    extras.emplace_back("Hires upscaler", r.hiresUpscaler.empty() ? "Latent" : r.hiresUpscaler);
}

void addMask(const GenerationRequest& r, InfotextParameters& extras) {
    if (!r.mask)
        return;
    extras.emplace_back("Mask blur", std::to_string(r.maskBlur));
    // The normal mode is not written, since the reader assumes "Inpaint masked".
    if (r.invertMask)
        extras.emplace_back("Mask mode", "Inpaint not masked");
    if (r.inpaintFullRes) {
        extras.emplace_back("Inpaint area", "Only masked");
        extras.emplace_back("Masked area padding", std::to_string(r.inpaintFullResPadding));
    }
    // 1 is "original", the reader's default, and is left out. The range test also protects the
    // array index, so other numbers write nothing.
    if (r.inpaintingFill != 1 && r.inpaintingFill >= 0 && r.inpaintingFill < 4)
        extras.emplace_back("Masked content", maskedContentNames[std::size_t(r.inpaintingFill)]);
}

} // namespace

std::string vaeHash(const std::string& vae) {
    // Room for 16 hex digits and the terminator. Zero padding guarantees that the first 10
    // characters exist: 0x0123456789abcdef gives "0123456789".
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", (unsigned long long)hashText(vae));
    return std::string(text, 10);
}

InfotextParameters jobExtraParameters(const GenerationRequest& r, const std::string& upscalerName) {
    InfotextParameters extras;
    addHires(r, extras);
    addMask(r, extras);
    // Units are numbered by their place in the list, starting at 0.
    for (std::size_t i = 0; i < r.controlNetUnits.size(); ++i)
        extras.emplace_back("ControlNet " + std::to_string(i),
                            controlNetInfotext(r.controlNetUnits[i]));
    if (r.upscale) {
        auto entries = upscaleInfotext(*r.upscale, upscalerName);
        extras.insert(extras.end(), entries.begin(), entries.end());
    }
    return extras;
}

std::string pictureInfotext(const GenerationRequest& r, const JobResult& job, std::size_t index) {
    InfotextParameters p;
    p.emplace_back("Steps", std::to_string(job.steps));
    p.emplace_back("Sampler", job.sampler);
    // "Automatic" is what parseInfotext fills in when the key is absent.
    if (job.scheduler != "Automatic")
        p.emplace_back("Schedule type", job.scheduler);
    p.emplace_back("CFG scale", formatFloat(r.cfgScale));
    // The index must be within job.seeds, and within job.subseeds too when a variation strength is
    // set; neither access is checked.
    p.emplace_back("Seed", std::to_string(job.seeds[index]));
    if (r.restoreFaces)
        p.emplace_back("Face restoration", "CodeFormer");
    p.emplace_back("Size", sizeText(job.width, job.height));
    // job.model starts out as null in JobResult and must be set before this call.
    p.emplace_back("Model hash", job.model->hash);
    p.emplace_back("Model", job.model->modelName);
    if (!job.vae.empty()) {
        p.emplace_back("VAE hash", vaeHash(job.vae));
        p.emplace_back("VAE", job.vae);
    }
    if (r.subseedStrength != 0.0) {
        p.emplace_back("Variation seed", std::to_string(job.subseeds[index]));
        p.emplace_back("Variation seed strength", formatFloat(r.subseedStrength));
    }
    if (r.seedResizeFromW > 0 && r.seedResizeFromH > 0)
        p.emplace_back("Seed resize from", sizeText(r.seedResizeFromW, r.seedResizeFromH));
    if (r.kind == JobKind::Img2Img || r.hires)
        p.emplace_back("Denoising strength", formatFloat(r.denoisingStrength));
    if (r.overrides.clipSkip > 1)
        p.emplace_back("Clip skip", std::to_string(r.overrides.clipSkip));
    // The zero test comes first, so the sampler is looked up only when there is an offset to
    // report.
    if (r.overrides.ensd != 0.0 && resolveSampler(job.sampler).sampler->usesEnsd)
        p.emplace_back("ENSD", numberText(r.overrides.ensd));
    if (r.tiling)
        p.emplace_back("Tiling", "True");
    // The job-wide entries go in as a block after the sampling settings, which leaves Version as
    // the last key.
    p.insert(p.end(), job.extraParameters.begin(), job.extraParameters.end());
    p.emplace_back("Version", serverVersion);
    return writeInfotext(r.prompt, r.negativePrompt, p);
}

} // namespace mureva::diffusion
