#pragma once

#include "generation/AiData.h"

#include <QByteArray>

// The replies of the generation back end as the job pipeline reads them. A
// reply may carry several megabytes of base64 pictures: its text is parsed
// once, the picture texts are moved out of the parsed value (never copied)
// and the small rest goes through the record's own reader.
namespace Tavelo::ReplyReading {

// `text` is released as soon as it is parsed.
Outcome<AiData::StableDiffusionImageData> readImageData(QByteArray text);
Outcome<AiData::RunpodResponseData> readRunpodResponse(QByteArray text);

} // namespace Tavelo::ReplyReading
