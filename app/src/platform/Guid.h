#pragma once

#include <QString>

namespace Tavelo {

// A random (version 4) GUID, lower-case with hyphens and no braces.
QString newGuid();

} // namespace Tavelo
