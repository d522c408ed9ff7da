#pragma once

#include "generation/WireRecords.h"

#include <cstddef>
#include <vector>

namespace Tavelo {

// The seed each picture of a finished job was made from, one per picture.
// The echoed request says -1 for a random seed; the servers' "info" text
// names the seeds they drew ("all_seeds", one per picture of the batch).
// Picture 0 of a batch is the grid of the batch and carries the batch's first
// seed. Without a usable "info", every picture gets the request's seed.
std::vector<int> seedsOfPictures(const AiWireRecords::StableDiffusionImageData& reply,
                                 std::size_t pictureCount);

} // namespace Tavelo
