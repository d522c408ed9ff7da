/*
 * Converts artworks between memory and two JSON shapes: the flat cloud document, whose values are
 * read through their text, and the local object kept in the stored list. The helpers throw
 * FieldError on a bad entry; fromDictionary and fromJson catch it and return a failure, so it ends
 * with that one conversion. A list text is first offered to ArtworkListReader::readWrittenForm,
 * and only a text it declines is parsed into a Json tree. Both routes read dates through
 * artworkDateFromText, so these come out alike.
 */
#include "generation/Artwork.h"

#include "generation/ArtworkListReader.h"
#include "generation/JsonFields.h"
#include "platform/DataFolder.h"
#include "ui/LoadImageFromURL.h"

#include <charconv>

namespace Tavelo {

namespace {

using JsonFields::FieldError;

// The text form of a document entry, as the store may hold it as a string,
// a number or a boolean.
std::string textOf(const Json& fields, const char* key) {
    // A missing key throws, but a null counts as empty text. Fractions, lists and objects fall
    // through to the dump at the end: 512 becomes "512", while 512.0 keeps its point and is then
    // refused by numberOf.
    const auto it = fields.find(key);
    if (it == fields.end())
        throw FieldError(std::string("the document has no \"") + key + "\"");
    if (it->is_string())
        return it->get<std::string>();
    if (it->is_boolean())
        return it->get<bool>() ? "True" : "False";
    if (it->is_number_integer())
        return std::to_string(it->get<long long>());
    if (it->is_null())
        return {};
    return dumpJson(*it);
}

// The whole text has to be consumed: "512" gives 512, while "512px", " 512" and the empty text of
// a null throw. So does a value out of Number's range, such as 3000000000 for a 32-bit int.
template <typename Number>
Number numberOf(const Json& fields, const char* key) {
    const std::string text = textOf(fields, key);
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw FieldError(std::string("\"") + key + "\" is not a whole number: " + text);
    return value;
}

QString qtextOf(const Json& fields, const char* key) {
    return QString::fromStdString(textOf(fields, key));
}

// An artwork without a date (read from a null) is written as null again: an
// empty text would be read back as no date as well, but older readers could
// not read it and set the whole list aside.
Json dateJson(const QDateTime& date) {
    return date.isValid() ? Json(date.toString(Qt::ISODateWithMs).toStdString()) : Json();
}

QDateTime dateFromText(const QString& text) {
    // The test below is on the optional, not on the date: an empty text yields a present but
    // invalid QDateTime and passes as "no date".
    auto date = artworkDateFromText(text);
    if (!date)
        throw FieldError("\"create_date\" is not a date: " + text.toStdString());
    return std::move(*date);
}

} // namespace

Artwork::Artwork(QString id_, QString uid_, QString username_, QDateTime create_date_, int width_,
                 int height_, QString bucketPath_, QString imageUrl_, QString thumbnailUrl_,
                 int seed_, PromptConfig promptConfig_, bool publish_)
    : id(std::move(id_))
    , uid(std::move(uid_))
    , username(std::move(username_))
    , create_date(std::move(create_date_))
    , width(width_)
    , height(height_)
    , bucketPath(std::move(bucketPath_))
    , imageUrl(std::move(imageUrl_))
    , thumbnailUrl(std::move(thumbnailUrl_))
    , seed(seed_)
    , promptConfig(std::move(promptConfig_))
    , publish(publish_) {}

// The id is the caller's; an "id" entry inside the document is not looked at.
Outcome<Artwork> Artwork::fromDictionary(const QString& id, const Json& fields) {
    try {
        JsonFields::requireObject(fields, "an artwork document");
        auto config = PromptConfig::fromJsonText(textOf(fields, "promptConfig"));
        if (!config)
            throw FieldError("\"promptConfig\": " + config.message().toStdString());
        bool publish = false;
        // A boolean true arrives from textOf as "True" and a string may hold "true", hence the
        // comparison without case. Any other text, "1" included, means false, as does a missing
        // key.
        if (fields.contains("publish"))
            publish =
                qtextOf(fields, "publish").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        // C++ does not fix the order in which these arguments are evaluated, so with several bad
        // entries the one named in the failure may vary.
        return Artwork(
            id, qtextOf(fields, "uid"), qtextOf(fields, "username"),
            QDateTime::fromSecsSinceEpoch(numberOf<qint64>(fields, "create_date"), Qt::UTC),
            numberOf<int>(fields, "width"), numberOf<int>(fields, "height"),
            qtextOf(fields, "bucketPath"), qtextOf(fields, "imageUrl"),
            qtextOf(fields, "thumbnailUrl"), numberOf<int>(fields, "seed"),
            std::move(config).value(), publish);
    } catch (const FieldError& error) {
        return Outcome<Artwork>::failure(QString::fromUtf8(error.what()));
    }
}

// Whole seconds are written here, so the milliseconds of create_date that toJson keeps do not
// reach the document.
Json Artwork::ToDictionary() const {
    return JsonFields::ObjectWriter(12)
        .add("id", id.toStdString())
        .add("uid", uid.toStdString())
        .add("username", username.toStdString())
        .add("create_date", create_date.toSecsSinceEpoch())
        .add("width", width)
        .add("height", height)
        .add("bucketPath", bucketPath.toStdString())
        .add("imageUrl", imageUrl.toStdString())
        .add("thumbnailUrl", thumbnailUrl.toStdString())
        .add("seed", seed)
        .add("promptConfig", promptConfig.Serialize().toStdString())
        .add("publish", publish)
        .take();
}

// Keep the keys in the order in which readArtwork in ArtworkListReader.cpp asks for them. If the
// two drift apart, the fast reader declines the text and each parse takes the slower route through
// fromJson.
Json Artwork::toJson() const {
    using JsonFields::fromText;
    return JsonFields::ObjectWriter(12)
        .add("id", fromText(id))
        .add("uid", fromText(uid))
        .add("username", fromText(username))
        .add("create_date", dateJson(create_date))
        .add("width", width)
        .add("height", height)
        .add("bucketPath", fromText(bucketPath))
        .add("imageUrl", fromText(imageUrl))
        .add("thumbnailUrl", fromText(thumbnailUrl))
        .add("seed", seed)
        .add("promptConfig", promptConfig.toJson())
        .add("publish", publish)
        .take();
}

Outcome<Artwork> Artwork::fromJson(const Json& object) {
    using JsonFields::read;
    try {
        JsonFields::requireObject(object, "an artwork");
        // Starts with no date, zero sizes and a TXT2IMG configuration; readArtwork starts from the
        // same values, which keeps the two readers in agreement.
        Artwork artwork({}, {}, {}, {}, 0, 0, {}, {}, {}, 0, PromptConfig(RequestType::TXT2IMG),
                        false);
        read(object, "id", artwork.id);
        read(object, "uid", artwork.uid);
        read(object, "username", artwork.username);
        if (const auto date = JsonFields::readText(object, "create_date"))
            artwork.create_date = dateFromText(QString::fromStdString(*date));
        read(object, "width", artwork.width);
        read(object, "height", artwork.height);
        read(object, "bucketPath", artwork.bucketPath);
        read(object, "imageUrl", artwork.imageUrl);
        read(object, "thumbnailUrl", artwork.thumbnailUrl);
        read(object, "seed", artwork.seed);
        // An absent or null configuration keeps the TXT2IMG default, but one that is present and
        // unreadable fails the whole artwork.
        if (const auto it = object.find("promptConfig"); it != object.end() && !it->is_null()) {
            auto promptConfig = PromptConfig::fromJson(*it);
            if (!promptConfig)
                throw FieldError("\"promptConfig\": " + promptConfig.message().toStdString());
            artwork.promptConfig = std::move(promptConfig).value();
        }
        read(object, "publish", artwork.publish);
        return artwork;
    } catch (const FieldError& error) {
        return Outcome<Artwork>::failure(QString::fromUtf8(error.what()));
    }
}

// The instant is kept and only its zone changes: "2024-01-05T10:00:00.000+02:00" read on a device
// at +03:00 becomes 11:00 local time. A text ending in "Z" stays in UTC.
std::optional<QDateTime> artworkDateFromText(const QString& text) {
    if (text.isEmpty())
        return QDateTime();
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    // Dates written with an offset were local times of this device.
    return date.timeSpec() == Qt::OffsetFromUTC ? date.toLocalTime() : date;
}

bool Artwork::isSaved() const {
    // Without a slash lastIndexOf gives -1, so mid(0) takes the whole text; an address ending in a
    // slash gives an empty name and so false.
    const QString name = imageUrl.mid(imageUrl.lastIndexOf(u'/') + 1);
    return !name.isEmpty() && LoadImageFromURL::isCacheableFileName(name) &&
           DataFolder::exists(name);
}

Outcome<std::vector<Artwork>> artworkListFromJsonText(std::string_view text) {
    using Result = Outcome<std::vector<Artwork>>;
    if (auto artworks = ArtworkListReader::readWrittenForm(text))
        return std::move(*artworks);
    const auto json = parseJson(text);
    if (!json || !json->is_array())
        return Result::failure(QStringLiteral("the text is not a JSON list"));
    std::vector<Artwork> artworks;
    artworks.reserve(json->size());
    for (const auto& entry : *json) {
        // One bad entry fails the whole list. As the entries before it were all added, the size is
        // its index from zero: a bad third entry is reported as "entry 2". The message is filled
        // in last, so a percent sign in it is not taken for a placeholder.
        auto artwork = Artwork::fromJson(entry);
        if (!artwork)
            return Result::failure(
                QStringLiteral("entry %1: %2").arg(artworks.size()).arg(artwork.message()));
        artworks.push_back(std::move(artwork).value());
    }
    return artworks;
}

std::string artworkListToJsonText(const std::vector<Artwork>& artworks) {
    // Made as an array from the start, because a default Json is null and an empty list written as
    // null would be refused when read back.
    Json list = Json::array();
    for (const auto& artwork : artworks)
        list.push_back(artwork.toJson());
    return dumpJson(list);
}

} // namespace Tavelo
