/*
 * Turns the base64 picture texts of a reply into decoded pictures with JPEG thumbnails. The batch
 * loop takes the texts out of the reply, cuts them to the allowed number and passes each through
 * base64 decoding, the format and size checks, and scaling. A refusal travels back as the end of a
 * sentence, which the loop completes with the picture's number; the remaining pictures are still
 * tried.
 */
#include "generation/ReplyPictures.h"

#include "generation/ReplySeeds.h"
#include "generation/Thumbnails.h"
#include "platform/Base64.h"
#include "platform/Log.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>

namespace Tavelo::ReplyPictures {

namespace {

std::optional<Entry> entryOf(std::string& text, const ReplyLimits& limits, QString& problem) {
    if (qint64(text.size()) > limits.pictureTextBytes) {
        problem = QStringLiteral("is %1 bytes of text, more than the %2 a picture may have")
                      .arg(text.size())
                      .arg(limits.pictureTextBytes);
        return std::nullopt;
    }
    auto bytes = Base64::decode(text);
    // Swapping with an empty string gives the memory back, so the text and the decoded picture are
    // not held together.
    std::string().swap(text); // the text is done with
    if (!bytes) {
        problem = QStringLiteral("is not a PNG or JPEG picture");
        return std::nullopt;
    }
    auto picture = pictureOf(*bytes, limits, problem);
    if (!picture)
        return std::nullopt;
    const Picture thumbnail =
        Thumbnails::resizeTexture(*picture, Thumbnails::MAX_WIDTH, Thumbnails::MAX_HEIGHT);
    // Index 0 is a placeholder until decode sets the real place.
    return Entry{0, std::move(*bytes), std::move(*picture),
                 thumbnail.encodeJpeg(Thumbnails::JPEG_QUALITY)};
}

} // namespace

std::optional<Picture> pictureOf(const QByteArray& bytes, const ReplyLimits& limits,
                                 QString& problem) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (format != "png" && format != "jpeg") {
        problem = QStringLiteral("is not a PNG or JPEG picture");
        return std::nullopt;
    }
    // Both bounds matter: with the default limits 8192 × 2048 is exactly the permitted area, while
    // 8192 × 8192 passes each side and fails on area. The product is taken in 64 bits so that it
    // cannot overflow an int.
    const QSize size = reader.size();
    if (size.width() > limits.pictureSide || size.height() > limits.pictureSide ||
        qint64(size.width()) * size.height() > limits.picturePixels) {
        problem = QStringLiteral("is %1 × %2 pixels, more than the %3 pixels a side and %4 in all "
                                 "that a picture may have")
                      .arg(size.width())
                      .arg(size.height())
                      .arg(limits.pictureSide)
                      .arg(limits.picturePixels);
        return std::nullopt;
    }
    QImage image;
    if (!reader.read(&image)) {
        problem = QStringLiteral("is a damaged picture: ") + reader.errorString();
        return std::nullopt;
    }
    return Picture(std::move(image));
}

// A batch of 4 gives 5; 1, 0 or a negative number gives 1.
std::size_t picturesOfBatch(int batch) {
    return batch > 1 ? std::size_t(batch) + 1 : 1;
}

Decoded decode(AiData::StableDiffusionImageData& data, std::size_t allowed,
               const ReplyLimits& limits) {
    Decoded decoded;
    decoded.seed = data.parameters ? data.parameters->seed : 0;
    std::vector<std::string> images =
        data.images ? std::move(*data.images) : std::vector<std::string>();
    data.images.reset();
    if (images.size() > allowed) {
        // Pictures are numbered from 0: of 7 with 5 allowed, 0 to 4 stay and the log names picture
        // 4.
        Log::warning(QStringLiteral("The reply holds %1 pictures, the job %2: the pictures "
                                    "after picture %3 are dropped")
                         .arg(images.size())
                         .arg(allowed)
                         .arg(allowed - 1),
                     Log::generation());
        images.resize(allowed);
        images.shrink_to_fit();
    }
    decoded.considered = images.size();
    // Seeds go by place in the reply, not by place in `pictures`. If picture 1 of 3 is refused,
    // `pictures` holds indexes 0 and 2, and the latter's seed is still seeds[2].
    decoded.seeds = seedsOfPictures(data, images.size());
    for (std::size_t n = 0; n < images.size(); ++n) {
        QString problem;
        auto entry = entryOf(images[n], limits, problem);
        // Needed for a text refused for its length, which entryOf leaves in place.
        std::string().swap(images[n]);
        if (!entry) {
            problem = QStringLiteral("Picture %1 of the job ").arg(n) + problem;
            Log::error(problem, Log::generation());
            if (decoded.firstProblem.isEmpty())
                decoded.firstProblem = problem;
            continue;
        }
        entry->index = n;
        decoded.pictures.push_back(std::move(*entry));
    }
    return decoded;
}

} // namespace Tavelo::ReplyPictures
