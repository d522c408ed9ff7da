// Reading the settings diffusion servers write into their pictures: the
// picture files (real PNG and JPEG bytes from Qt's writers), the settings
// text of current and older server versions, and what a configuration takes
// from it.

#include "generation/PictureSettings.h"

#include "generation/GenerationFixture.h"
#include "generation/GenerationInfotext.h"
#include "generation/PictureSettingsReader.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>
#include <zlib.h>

namespace Tavelo::Testing {
namespace {

// A current server's text (v1.10 key order: no face restoration, no seed
// resize, a schedule type, quoted values of the extensions).
const QString CURRENT = QStringLiteral(
    "a cat on a mat\nNegative prompt: blurry\nSteps: 30, Sampler: DPM++ 2M, Schedule type: "
    "Karras, CFG scale: 6.5, Seed: 3141592, Size: 512x768, Model hash: 1a2b3c4d, Model: "
    "photoreal, VAE hash: 735e4c3a, VAE: vae-ft-mse.safetensors, Lora hashes: \"pixelart: "
    "abc, fine.detail: def\", Version: v1.10.1");

// Draws a plain picture and has Qt write it as PNG, with `parameters` as a text entry under that
// same keyword.
QByteArray png(const QString& parameters, QSize size = {8, 8}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(90, 30, 200));
    // A null string means no entry at all, which is how the tests get a PNG without settings.
    if (!parameters.isNull())
        image.setText(QStringLiteral("parameters"), parameters);
    QByteArray bytes;
    // The buffer writes straight into `bytes`, which therefore has to outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return bytes;
}

QByteArray jpeg() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPEG"));
    return bytes;
}

// `segment` (marker and data) put right after the JPEG's start marker.
QByteArray withSegment(QByteArray file, quint8 marker, const QByteArray& data) {
    QByteArray segment("\xff");
    segment.append(char(marker));
    char length[2];
    // A JPEG segment's length is big-endian and counts its own two bytes but not the marker: 10
    // bytes of data give 12. Being 16 bits wide, it leaves room for 65533 bytes of data.
    qToBigEndian<quint16>(quint16(data.size() + 2), length);
    segment.append(length, 2).append(data);
    // The start marker takes the first two bytes, so offset 2 is the first place for a segment.
    return file.insert(2, segment);
}

// An EXIF block whose Exif directory holds `comment` as its UserComment.
QByteArray exifWithComment(const QByteArray& comment, bool bigEndian) {
    // The size is given because the literals contain a zero byte, at which the one-argument
    // constructor would stop.
    QByteArray tiff(bigEndian ? "MM\0*" : "II*\0", 4);
    const auto u16 = [&](quint16 v) {
        char b[2];
        // The type of the value chooses how many bytes are written, so `v` has to stay a quint16
        // here and a quint32 below.
        bigEndian ? qToBigEndian(v, b) : qToLittleEndian(v, b);
        tiff.append(b, 2);
    };
    const auto u32 = [&](quint32 v) {
        char b[4];
        bigEndian ? qToBigEndian(v, b) : qToLittleEndian(v, b);
        tiff.append(b, 4);
    };
    // Offsets count from the start of the TIFF header, which is 8 bytes long. A directory with one
    // entry takes 2 + 12 + 4 = 18 bytes, so the first starts at 8, the second at 8 + 18 = 26 and
    // the comment at 26 + 18 = 44. Adding an entry would shift the later offsets.
    u32(8);
    u16(1); // IFD0: the Exif directory's pointer
    // An entry is tag, type, count and value. Type 4 is a 32-bit number, here the offset 26 of the
    // next directory.
    u16(0x8769), u16(4), u32(1), u32(26);
    u32(0);
    u16(1); // the Exif directory: the comment
    // Type 7 is raw bytes, counted one by one. The last field is an offset only for data longer
    // than 4 bytes, which the 8-byte character code before each comment guarantees.
    u16(0x9286), u16(7), u32(quint32(comment.size())), u32(44);
    // Zero as the next directory's offset ends the chain.
    u32(0);
    // The six bytes of the Exif prefix stand before the TIFF header and are not part of its
    // offsets.
    return QByteArray("Exif\0\0", 6) + tiff + comment;
}

// Writes the UTF-16 code units one after the other in the given byte order, without a byte order
// mark.
QByteArray utf16(const QString& text, bool bigEndian) {
    QByteArray out;
    for (const QChar c : text) {
        char b[2];
        bigEndian ? qToBigEndian(c.unicode(), b) : qToLittleEndian(c.unicode(), b);
        out.append(b, 2);
    }
    return out;
}

TEST(PictureSettingsReaderTest, ReadsTheTextWhereverServersPutIt) {
    // The characters in front lie outside Latin-1, so this text needs the international kind of
    // chunk.
    const QString japanese = QStringLiteral("猫, ") + CURRENT;
    const QString shortText = QStringLiteral("a cat\nSteps: 20, Seed: 1"); // stored uncompressed
    // The 5000 added characters make the text long enough for Qt to compress it.
    const QString longText = CURRENT + QStringLiteral(", Notes: ") + QString(5000, u'x');
    struct Case {
        const char* what;
        QByteArray file;
        QString expected;
    } cases[] = {
        {"PNG, short Latin-1 text", png(shortText), shortText},
        {"PNG, long text", png(longText), longText},
        {"PNG, international text", png(japanese), japanese},
        {"JPEG, EXIF UserComment in UTF-16BE",
         withSegment(jpeg(), 0xe1,
                     exifWithComment(QByteArray("UNICODE\0", 8) + utf16(CURRENT, true), true)),
         CURRENT},
        {"JPEG, EXIF UserComment in UTF-16LE of a little-endian block",
         withSegment(jpeg(), 0xe1,
                     exifWithComment(QByteArray("UNICODE\0", 8) + utf16(japanese, false), false)),
         japanese},
        {"JPEG, comment segment", withSegment(jpeg(), 0xfe, CURRENT.toUtf8()), CURRENT},
    };
    for (const auto& c : cases) {
        const auto read = PictureSettingsReader::readBytes(c.file);
        // The read must succeed before its value is compared; the message says which case stopped
        // the test.
        ASSERT_TRUE(read) << c.what << ": " << read.message().toStdString();
        EXPECT_EQ(read.value(), c.expected) << c.what;
    }
    // Qt's writer chose each of the three kinds of text chunk.
    EXPECT_TRUE(cases[0].file.contains("tEXtparameters"));
    // A chunk's keyword directly follows its type, so the joined text finds both. Had Qt picked
    // another kind, the case would pass without covering the one it is named for.
    EXPECT_TRUE(cases[1].file.contains("zTXtparameters"));
    EXPECT_TRUE(cases[2].file.contains("iTXtparameters"));
}

TEST(PictureSettingsReaderTest, NeverLooksAtThePixels) {
    // The pixel data is destroyed after the settings: they are still read.
    QByteArray file = png(CURRENT, {1600, 1200});
    // Moves past the four letters of the chunk type to the first byte of pixel data.
    const qsizetype pixels = file.indexOf("IDAT") + 4;
    // The last 16 bytes stay whole: 4 for the checksum of the pixel chunk and 12 for the closing
    // IEND chunk.
    for (qsizetype i = pixels; i < file.size() - 16; ++i)
        file[i] = char(0x5a);
    const auto read = PictureSettingsReader::readBytes(file);
    ASSERT_TRUE(read) << read.message().toStdString();
    EXPECT_EQ(read.value(), CURRENT);
}

QByteArray zTxtBomb() {
    // A zTXt "parameters" chunk that inflates to 8 MiB.
    const QByteArray text(8 << 20, 'a');
    // compressBound() gives the largest size the result can have, so compress() cannot run out of
    // room.
    QByteArray compressed(int(compressBound(uLong(text.size()))), '\0');
    // Goes in as the room available and comes out as the size actually written, to which the
    // buffer is cut below.
    uLongf length = uLongf(compressed.size());
    compress(reinterpret_cast<Bytef*>(compressed.data()), &length,
             reinterpret_cast<const Bytef*>(text.constData()), uLong(text.size()));
    compressed.truncate(qsizetype(length));
    // Twelve bytes: the ten letters of the keyword, its terminating zero and a zero for the
    // compression method.
    const QByteArray data = QByteArray("parameters\0\0", 12) + compressed;
    QByteArray chunk(4, '\0');
    // The length of a PNG chunk covers its data only, not the type or the checksum.
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    // The checksum stays zero, so the expected message about the limit also shows that the reader
    // does not stop at the checksum first.
    chunk += "zTXt" + data + QByteArray(4, '\0');
    QByteArray file = png(QString());
    // 33 is 8 bytes of signature plus 25 of IHDR: length 4, type 4, data 13 and checksum 4.
    return file.insert(33, chunk); // after the signature and IHDR
}

TEST(PictureSettingsReaderTest, RefusesWhatIsNoPictureWithSettingsWithAReason) {
    const QByteArray withSettings = png(CURRENT);
    // The keyword takes 10 of these 20 bytes, so the cut falls 10 bytes after it, within the same
    // chunk.
    const qsizetype textEnd = withSettings.indexOf("parameters") + 20;
    // Cutting 20 bytes from the PNG without settings removes IEND (12), the pixel chunk's checksum
    // (4) and the last 4 bytes of pixel data. It must then be reported as cut short and not as
    // lacking settings.
    struct Case {
        const char* what;
        QByteArray file;
        QString message;
    } cases[] = {
        {"a PNG without settings", png(QString()), PictureSettingsReader::NO_SETTINGS},
        {"a JPEG without settings", jpeg(), PictureSettingsReader::NO_SETTINGS},
        {"a PNG cut inside its settings", withSettings.left(textEnd),
         QStringLiteral("The picture file is cut short")},
        {"a PNG without settings cut in its pixels", png(QString()).chopped(20),
         QStringLiteral("The picture file is cut short")},
        {"a JPEG cut in its header", jpeg().left(40),
         QStringLiteral("The picture file is cut short")},
        {"a text file", QByteArray("Steps: 20, Sampler: Euler"),
         QStringLiteral("The file is not a PNG, JPEG or WebP picture")},
        {"an empty file", QByteArray(),
         QStringLiteral("The file is not a PNG, JPEG or WebP picture")},
        {"settings that inflate beyond the limit", zTxtBomb(),
         QStringLiteral("The picture's settings text is longer than the 1048576 bytes the app "
                        "reads")},
    };
    for (const auto& c : cases) {
        const auto read = PictureSettingsReader::readBytes(c.file);
        EXPECT_FALSE(read) << c.what;
        // The exact message matters, since several of these files would be refused for one reason
        // or another anyway.
        EXPECT_EQ(read.message(), c.message) << c.what;
    }
}

TEST(GenerationInfotextTest, FindsEveryFieldInTextsOfCurrentAndOlderServers) {
    // An empty optional stands for a field that is absent or does not read, while a missing
    // negative prompt is an empty text. In the current form, the sampler "DPM++ 2M" and the
    // schedule type "Karras" are expected joined as "DPM++ 2M Karras". The seed 99999999999 is
    // above the int maximum of 2147483647 and so counts as unread.
    struct Case {
        const char* what;
        QString text;
        QString prompt, negative;
        std::optional<int> steps;
        std::optional<QString> sampler;
        std::optional<float> cfg;
        std::optional<int> seed;
        std::optional<QString> model;
        std::optional<int> width, height;
    } cases[] = {
        {"current server", CURRENT, "a cat on a mat", "blurry", 30, "DPM++ 2M Karras", 6.5f,
         3141592, "photoreal", 512, 768},
        {"the older fixed form, on one line",
         "a cat, Negative prompt: blurry, Steps: 30, Sampler: DPM++ 2M Karras, CFG scale: 6.5, "
         "Seed: 42, Face restoration: CodeFormer, Model: m1, Seed resize from: -1x-1",
         "a cat",
         "blurry",
         30,
         "DPM++ 2M Karras",
         6.5f,
         42,
         "m1",
         {},
         {}},
        {"an older server: every marker, more entries between them",
         "a cat\nNegative prompt: blurry\nSteps: 20, Sampler: Euler a, CFG scale: 7, Seed: 9, "
         "Face restoration: CodeFormer, Size: 512x512, Model hash: 925997e9, Model: m1, Batch "
         "size: 4, Batch pos: 0, Seed resize from: -1x-1, Denoising strength: 0, Clip skip: 2",
         "a cat", "blurry", 20, "Euler a", 7.f, 9, "m1", 512, 512},
        {"multi-line prompts, no face restoration",
         "line one,\nline two\nNegative prompt: bad hands,\nbad feet\nSteps: 12, Sampler: "
         "Euler a, CFG scale: 7, Seed: 5, Size: 64x48, Model: m2, Version: v1.6.0",
         "line one,\nline two", "bad hands,\nbad feet", 12, "Euler a", 7.f, 5, "m2", 64, 48},
        {"no negative prompt; quoted values with commas and colons",
         "a tower\nSteps: 8, Sampler: Euler, CFG scale: 4.5, Seed: 77, Size: 96x64, Model: "
         "\"odd, name: x\", Version: v1.9.0",
         "a tower", "", 8, "Euler", 4.5f, 77, "odd, name: x", 96, 64},
        {"numbers that do not read",
         "a dog\nSteps: twenty, Sampler: Euler a, CFG scale: much, Seed: 99999999999, Model: m1",
         "a dog",
         "",
         {},
         "Euler a",
         {},
         {},
         "m1",
         {},
         {}},
        {"a prompt without settings", "just words", "just words", "", {}, {}, {}, {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        const auto info = GenerationInfotext::read(c.text);
        EXPECT_EQ(info.prompt, c.prompt) << c.what;
        EXPECT_EQ(info.negativePrompt, c.negative) << c.what;
        EXPECT_EQ(info.steps, c.steps) << c.what;
        EXPECT_EQ(info.sampler, c.sampler) << c.what;
        // Exact comparison works because 6.5, 7 and 4.5 have exact binary forms.
        EXPECT_EQ(info.cfgScale, c.cfg) << c.what;
        EXPECT_EQ(info.seed, c.seed) << c.what;
        EXPECT_EQ(info.model, c.model) << c.what;
        EXPECT_EQ(info.width, c.width) << c.what;
        EXPECT_EQ(info.height, c.height) << c.what;
    }
}

TEST(GenerationInfotextTest, GetBetweenCutsTrimsAndDropsOneComma) {
    const QString line = QStringLiteral("Steps: 20, Sampler: Euler a, CFG scale: 7");
    const auto none = std::nullopt;
    // A missing left key means from the start of the line, a missing right key up to its end.
    // Between "Steps:" and "Sampler:" lies " 20, ", which is trimmed to "20," and loses its comma
    // to give "20".
    struct Case {
        std::optional<QString> left, right;
        QString expected;
    } cases[] = {
        {QStringLiteral("Steps:"), QStringLiteral("Sampler:"), QStringLiteral("20")},
        {QStringLiteral("Sampler:"), QStringLiteral("CFG scale:"), QStringLiteral("Euler a")},
        {none, QStringLiteral("Sampler:"), QStringLiteral("Steps: 20")},
        {QStringLiteral("CFG scale:"), none, QStringLiteral("7")},
        {QStringLiteral("Sampler:"), QStringLiteral("Steps:"), QString()}, // keys out of order
    };
    // A null and an empty QString compare equal, so the case with keys out of order accepts
    // either.
    for (const auto& c : cases)
        EXPECT_EQ(getBetween(line, c.left, c.right), c.expected) << c.expected.toStdString();
}

class PictureSettingsTest : public GenerationTest {};

TEST_F(PictureSettingsTest, AnImportTakesSevenFieldsWithTheirFallbacks) {
    // "lots" is no number and "nobody" is not in the catalog, so steps and model fall back just
    // like the values the text does not mention.
    const auto config = PictureSettings::importedConfig(
        GenerationInfotext::read(QStringLiteral("a cat\nSteps: lots, Model: nobody")), catalog);
    EXPECT_EQ(config.requestType, RequestType::TXT2IMG);
    EXPECT_EQ(config.positive_prompt, QStringLiteral("a cat"));
    EXPECT_EQ(config.steps, PictureSettings::FALLBACK_STEPS);
    EXPECT_EQ(config.cfg, PictureSettings::FALLBACK_CFG);
    EXPECT_EQ(config.seed, PictureSettings::FALLBACK_SEED);
    EXPECT_EQ(config.base_model_id, PictureSettings::FALLBACK_BASE_MODEL_ID);
    EXPECT_EQ(config.sampler_index, std::nullopt);

    // The model name "photoreal" in the text is resolved through the catalog to the id 4823.
    const auto named = PictureSettings::importedConfig(GenerationInfotext::read(CURRENT), catalog);
    EXPECT_EQ(named.base_model_id, 4823);
    EXPECT_EQ(named.steps, 30);
    EXPECT_EQ(named.seed, 3141592);
}

TEST_F(PictureSettingsTest, ApplyingFillsWhatTheTextHoldsAndSelectsTheNetworksItNames) {
    // A picture this app made: the job's prompts with the app's additions.
    PromptConfig made(RequestType::TXT2IMG);
    made.positive_prompt = QStringLiteral("a castle");
    made.negative_prompt = QStringLiteral("fog");
    made.base_model_id = 4823;
    made.AddAiNetowrk(*catalog.getAdditionalNetworkById(101), 1.2f);
    made.AddAiNetowrk(*catalog.getAdditionalNetworkById(102), 0.6f);
    // The prompts come from the getters, so they carry what the app adds for the model and
    // networks. Applying the text has to take these additions off again and turn them back into
    // selections.
    const QString text = made.getPositivePrompt() + QStringLiteral("\nNegative prompt: ") +
                         made.getNegativePrompt() +
                         QStringLiteral("\nSteps: 44, Sampler: Euler a, CFG scale: 9, Seed: 12, "
                                        "Size: 640x832, Model: photoreal");

    // Network 103 is selected beforehand and not named in the text; the two networks expected
    // below show that the selection is replaced, not extended.
    PromptConfig config(RequestType::TXT2IMG);
    config.AddAiNetowrk(*catalog.getAdditionalNetworkById(103), 1);
    const QStringList set =
        PictureSettings::applyTo(config, GenerationInfotext::read(text), catalog);

    // The returned names and their order are both compared.
    EXPECT_EQ(set, QStringList(
                       {"prompt", "model", "networks", "steps", "sampler", "CFG", "seed", "size"}));
    EXPECT_EQ(config.positive_prompt, QStringLiteral("a castle"));
    EXPECT_EQ(config.negative_prompt, QStringLiteral("fog"));
    EXPECT_EQ(config.base_model_id, 4823);
    ASSERT_EQ(config.selectedAiNetworks.size(), 2u);
    EXPECT_EQ(config.selectedAiNetworks[0].id, 101);
    // The weight has travelled through text, so it is compared with a tolerance of a few float
    // steps.
    EXPECT_FLOAT_EQ(config.selectedAiNetworks[0].weight, 1.2f);
    EXPECT_EQ(config.selectedAiNetworks[1].id, 102);
    EXPECT_FLOAT_EQ(config.selectedAiNetworks[1].weight, 0.6f);
    EXPECT_EQ(config.steps, 44);
    EXPECT_EQ(config.sampler_index, QStringLiteral("Euler a"));
    EXPECT_EQ(config.cfg, 9.f);
    EXPECT_EQ(config.seed, 12);
    EXPECT_EQ(QSize(config.width, config.height), QSize(640, 832));

    // What the app cannot use is left as it was.
    PromptConfig kept(RequestType::TXT2IMG);
    kept.sampler_index = AiData::SAMPLER_INDEX_EULER_A;
    // None of these values may be taken: zero steps, a size of 9x9, and a sampler and model that
    // the app does not accept.
    PictureSettings::applyTo(
        kept,
        GenerationInfotext::read(QStringLiteral("x\nSteps: 0, Sampler: Heun, Size: 9x9, Model: m")),
        catalog);
    EXPECT_EQ(kept.sampler_index, AiData::SAMPLER_INDEX_EULER_A);
    // A fresh configuration supplies the expected value, so the check follows the default if that
    // changes.
    EXPECT_EQ(kept.steps, PromptConfig(RequestType::TXT2IMG).steps);
    EXPECT_EQ(kept.width, 512);
    EXPECT_EQ(kept.base_model_id, AiData::DEFAULT_CHECKPOINT_ID);
}

} // namespace
} // namespace Tavelo::Testing
