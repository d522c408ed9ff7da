#pragma once

#include "generation/AiData.h"
#include "generation/ReplyLimits.h"
#include "platform/Picture.h"

#include <QByteArray>
#include <QString>
#include <vector>

// The pictures of a finished job's reply turned into pictures and thumbnails,
// within the job's own number of pictures and the size bounds of
// ReplyLimits. Pure work on values: it runs on a worker thread.
namespace Tavelo::ReplyPictures {

struct Entry {
    std::size_t index = 0; // the picture's place in the reply
    QByteArray bytes;      // the file as received
    Picture picture;
    QByteArray thumbnailJpeg;
};

struct Decoded {
    std::vector<Entry> pictures;
    // The reply's pictures within the job's number (decoded or not).
    std::size_t considered = 0;
    int seed = 0;
    // The seed each considered picture was made from (see ReplySeeds.h).
    std::vector<int> seeds;
    // Why the first picture that could not be used was refused; empty when
    // every one was used.
    QString firstProblem;
};

// How many pictures a job of `batch` pictures comes back with: the batch,
// after the server's grid of it when there are two or more.
std::size_t picturesOfBatch(int batch);

// The picture in `bytes`, or none with why it is refused in `problem`. The
// header is read first, so neither a format the app does not take (only PNG
// and JPEG) nor a size beyond the bounds is ever decoded.
std::optional<Picture> pictureOf(const QByteArray& bytes, const ReplyLimits& limits,
                                 QString& problem);

// Decodes the first `allowed` picture texts of `data` (the others are dropped
// with a log line); each text is released once decoded. A picture whose text
// or decoded size is beyond `limits`, or that is no PNG or JPEG picture, is
// left out with a log line.
Decoded decode(AiData::StableDiffusionImageData& data, std::size_t allowed,
               const ReplyLimits& limits);

} // namespace Tavelo::ReplyPictures
