#pragma once

#include "generation/Outcome.h"

#include <QString>
#include <string>

namespace Tavelo {

// The base64 text of a picture file's bytes, as the job records carry it, or a
// message naming the picture (`what`: "input", "mask") when it cannot be read.
Outcome<std::string> readPictureFileAsBase64(const QString& path, const QString& what);

} // namespace Tavelo
