#pragma once

#include <QSize>
#include <QString>
#include <optional>

namespace Tavelo::ImageInputFile {

// The one copy of a picked picture, shared by every picture mode.
inline const QString FILE_NAME = QStringLiteral("tmpImageInput.jpg");
inline constexpr int JPEG_QUALITY = 75;

struct Stored {
    QString path; // the copy in the data folder
    QSize size;   // its size after any resize
    bool resized = false;
};

// The size a picture of `size` gets when its larger side must not exceed
// `maxLength`; the same size when it does not.
QSize limitedSize(QSize size, int maxLength);

// Copies the picked file byte for byte into FILE_NAME in the data folder and,
// with a `maxLength`, re-encodes a picture that is larger as JPEG at that
// limit. None, and the earlier copy untouched, when the file is no readable
// picture or cannot be written.
std::optional<Stored> store(const QString& pickedFile, std::optional<int> maxLength);

} // namespace Tavelo::ImageInputFile
