#pragma once

namespace Tavelo {

// Adds the community feed ("DiscoverScreen") to the scene registry.
void registerDiscoverScenes();

} // namespace Tavelo
