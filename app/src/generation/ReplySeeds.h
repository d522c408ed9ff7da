#pragma once

#include "generation/WireRecords.h"

namespace Tavelo {

// The seed each picture of a finished job was made from. The echoed request
// says -1 for a random seed; the servers' "info" text names the seeds they
// drew ("all_seeds", one per picture of the batch). Picture 0 of a batch is
// the grid of the batch and carries the batch's first seed. Without a usable
// "info", every picture gets the request's seed.
int seedOfPicture(const AiWireRecords::StableDiffusionImageData& reply, std::size_t picture,
                  std::size_t pictureCount);

} // namespace Tavelo
