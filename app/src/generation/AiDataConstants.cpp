/*
 * Defines the long prompt texts that the AiData class only declares, so rewording one recompiles
 * this file and not the users of the header. The compiler joins adjacent literals without adding
 * anything between them, so each piece must carry its own comma and blank. Another file's static
 * initialiser must not count on these objects being filled yet, as C++ leaves the order between
 * files open.
 */
#include "generation/AiData.h"

namespace Tavelo {

const QString AiData::POSITIVE_PROMPT_PORTRAIT_PHOTOGRAPHY = QStringLiteral(
    "photography, portrait, masterpiece, 8K, HDR, ROW photo, highres, absurdres:1.2, FUJI 400H, "
    "(35mm focal length):1.5, film grain, soft lighting, 3 point lighting, blurry background, "
    "bokeh, (lens flare:0.8), (vibrant color)");

const QString AiData::POSITIVE_PROMPT_PORTRAIT_ANIMATION = QStringLiteral(
    "((best quality)), ((masterpiece)), (detailed), alluring succubus, (best illustration:1.3), "
    "soft colors, (high-resolution:1.2)");

// A phrase may run across two pieces: "(low " and "quality:2)" join to "(low quality:2)", so the
// blank before the closing quote belongs to the prompt.
const QString AiData::NEGATIVE_PROMPT_GENERAL = QStringLiteral(
    "(bad-picture-chill-75v), ng_deepnegative_v1_75t, EasyNegative,  EasyNegativeV2, "
    "(bad_prompt_version2:0.8),badhandv4,bad-hands-5,bad_prompt,verybadimagenegative_v1.3,"
    "bad-image-v2-39000,bad-artist-animem, paintings, sketches, (worst quality:2), (low "
    "quality:2), (normal quality:2), lowres, ((monochrome)), ((grayscale)), skin spots, acnes, "
    "skin blemishes, age spot, glans, extra fingers, fewer fingers, ((watermark:2)), (white "
    "letters:1), (multi nipples), bad anatomy, bad hands, text, error, missing fingers, missing "
    "arms, missing legs, extra digit, fewer digits, cropped, worst quality, jpeg artifacts, "
    "signature, watermark, username, bad feet, {Multiple people}, blurry, poorly drawn hands, "
    "poorly drawn face, mutation, deformed, extra limbs, extra arms, extra legs, malformed limbs, "
    "fused fingers, too many fingers, long neck, cross-eyed, mutated hands, polar lowres, bad "
    "body, bad proportions, gross proportions, wrong feet bottom render, abdominal stretch, "
    "briefs, knickers, kecks, thong, {{fused fingers}}, {{bad body}}, bad proportion body to "
    "legs, wrong toes, extra toes, missing toes, weird toes, 2 body, 2 pussy, 2 upper, 2 lower, 2 "
    "head, 3 hand, 3 feet, extra long leg, super long leg, mirrored image, mirrored noise, aged "
    "up, old");

} // namespace Tavelo
