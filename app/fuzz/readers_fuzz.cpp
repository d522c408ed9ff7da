// Feeds one input to every reader of a stored or received text: a stored
// prompt configuration, the three kinds of reply (also through the fast
// reply readers, whose pictures are then decoded within small bounds), the
// catalog lists, and the settings of a picture file (the file's text, or
// the input itself as such a text, applied to a configuration). None may crash, and a configuration
// that reads must write back to a text that reads to the same configuration.

#include "generation/AiData.h"
#include "generation/GenerationInfotext.h"
#include "generation/PictureSettings.h"
#include "generation/PictureSettingsReader.h"
#include "generation/PromptConfig.h"
#include "generation/ReplyPictures.h"
#include "generation/ReplyReading.h"

#include <QLoggingCategory>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace Tavelo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QLoggingCategory::setFilterRules(QStringLiteral("mureva.*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto config = PromptConfig::fromJsonText(text)) {
        const auto written = config->Serialize();
        const auto again = PromptConfig::fromJsonText(written.toStdString());
        if (!again || again->Serialize() != written)
            std::abort();
    }

    (void)AiData::RunpodResponseData::fromJsonText(text);
    (void)AiData::StableDiffusionImageData::fromJsonText(text);
    (void)AiData::StableDiffusionProgressData::fromJsonText(text);
    (void)ReplyReading::readRunpodResponse(QByteArray(text.data(), qsizetype(size)));
    if (auto reply = ReplyReading::readImageData(QByteArray(text.data(), qsizetype(size)))) {
        ReplyLimits limits;
        limits.pictureSide = 512;
        limits.picturePixels = 512 * 512;
        (void)ReplyPictures::decode(reply.value(), 5, limits);
    }

    auto& catalog = AiData::Instance();
    catalog.loadFromTexts(text, text, text, text);

    const QByteArray bytes(text.data(), qsizetype(size));
    const auto settings = PictureSettingsReader::readBytes(bytes);
    PromptConfig config(RequestType::TXT2IMG);
    (void)PictureSettings::applyTo(
        config, GenerationInfotext::read(settings ? settings.value() : QString::fromUtf8(bytes)),
        catalog);
    return 0;
}
