/*
 * Loads a picture file whole and encodes it as base64; an empty file is refused just like an
 * unreadable one, so a success always carries some text.
 */
#include "generation/PictureFileText.h"

#include "platform/DataFolder.h"

namespace Tavelo {

Outcome<std::string> readPictureFileAsBase64(const QString& path, const QString& what) {
    const auto bytes = DataFolder::readBytes(path);
    if (!bytes || bytes->isEmpty())
        return Outcome<std::string>::failure(
            QStringLiteral("The %1 picture cannot be read: %2").arg(what, path));
    const auto text = bytes->toBase64();
    return std::string(text.constData(), static_cast<std::size_t>(text.size()));
}

} // namespace Tavelo
