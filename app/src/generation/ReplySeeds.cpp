#include "generation/ReplySeeds.h"

#include "platform/Json.h"

namespace Tavelo {

std::vector<int> seedsOfPictures(const AiWireRecords::StableDiffusionImageData& reply,
                                 std::size_t pictureCount) {
    const int requested = reply.parameters ? reply.parameters->seed : 0;
    // "info" is read once for the whole reply, not once per picture.
    const std::optional<Json> info = reply.info ? parseJson(*reply.info) : std::nullopt;
    std::vector<int> drawn;
    if (!info || !readJson(*info, "all_seeds", drawn))
        drawn.clear();
    std::vector<int> seeds;
    seeds.reserve(pictureCount);
    for (std::size_t picture = 0; picture < pictureCount; ++picture) {
        // A batch is its grid followed by its pictures.
        const std::size_t index = pictureCount > 1 && picture > 0 ? picture - 1 : 0;
        seeds.push_back(index < drawn.size() ? drawn[index] : requested);
    }
    return seeds;
}

} // namespace Tavelo
