#pragma once

namespace Tavelo {

// Registers the fonts built into the app's resources (Inter and Material
// Icons) and makes Inter the application font. Needs a QGuiApplication.
// False when a font could not be registered.
bool loadFonts();

} // namespace Tavelo
