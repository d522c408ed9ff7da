#pragma once

#include <QtGlobal>

namespace Tavelo {

// The most the app reads of a generation reply. A self-hosted diffusion
// server can be anyone's, so a reply is untrusted input: past these bounds
// the request, or the one picture, is refused instead of being held in
// memory. The largest picture the app asks for is a fourfold upscale of a
// 512 × 2048 input (2048 × 8192), and a batch is at most four pictures and
// their grid.
struct ReplyLimits {
    // A whole reply as received; the request ends unread past it.
    qint64 replyBytes = qint64(128) << 20;
    // The base64 text of one picture (48 MiB of file).
    qint64 pictureTextBytes = qint64(64) << 20;
    // Either side of a decoded picture, and its area (64 MiB as RGBA).
    int pictureSide = 8192;
    qint64 picturePixels = qint64(16) << 20;
};

} // namespace Tavelo
