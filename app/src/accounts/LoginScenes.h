#pragma once

namespace Tavelo {

// Adds the login screen ("LoginScreen") to the scene registry.
void registerLoginScenes();

} // namespace Tavelo
