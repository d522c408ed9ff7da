#pragma once

#include "generation/AiData.h"

#include <QByteArray>

// The replies of the generation back end as the job pipeline reads them. A
// reply may carry several megabytes of base64 pictures: simdjson parses it,
// the picture texts are copied once out of its tree, and the small rest goes
// through the record's own reader. A reply simdjson cannot take, or one whose
// pictures the record's reader would judge (a second list, a list holding
// other values), is read by the app's JSON library as it always was.
namespace Tavelo::ReplyReading {

// `text` is released once parsed, before the pictures are copied.
Outcome<AiData::StableDiffusionImageData> readImageData(QByteArray text);
Outcome<AiData::RunpodResponseData> readRunpodResponse(QByteArray text);

} // namespace Tavelo::ReplyReading
