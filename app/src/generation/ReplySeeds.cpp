#include "generation/ReplySeeds.h"

#include "platform/Json.h"

#include <vector>

namespace Tavelo {

int seedOfPicture(const AiWireRecords::StableDiffusionImageData& reply, std::size_t picture,
                  std::size_t pictureCount) {
    const int requested = reply.parameters ? reply.parameters->seed : 0;
    const std::optional<Json> info = reply.info ? parseJson(*reply.info) : std::nullopt;
    std::vector<int> seeds;
    if (!info || !readJson(*info, "all_seeds", seeds) || seeds.empty())
        return requested;
    // A batch is its grid followed by its pictures.
    const std::size_t index = pictureCount > 1 && picture > 0 ? picture - 1 : 0;
    return index < seeds.size() ? seeds[index] : requested;
}

} // namespace Tavelo
