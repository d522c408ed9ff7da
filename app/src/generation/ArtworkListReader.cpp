/*
 * Builds artworks straight from simdjson elements, without the Json tree that the general reader
 * needs. readArray applies readArtwork to the entries, which takes the members one after another
 * in written order, so this code has to change together with Artwork::toJson.
 */
#include "generation/ArtworkListReader.h"

#include "generation/PromptConfigWrittenForm.h"

namespace Tavelo::ArtworkListReader {

namespace {

using SimdJsonFields::element;
using SimdJsonFields::Members;
using SimdJsonFields::read;
using SimdJsonFields::require;

// A null leaves the field as it was, without a date; an empty text goes on to artworkDateFromText
// and ends the same way.
void readDate(element value, QDateTime& field) {
    QString text;
    read(value, text);
    if (text.isNull())
        return;
    auto date = artworkDateFromText(text);
    require(date.has_value());
    field = std::move(*date);
}

Artwork readArtwork(element value) {
    Members members(value);
    Artwork artwork({}, {}, {}, {}, 0, 0, {}, {}, {}, 0, PromptConfig(RequestType::TXT2IMG), false);
    read(members.next("id"), artwork.id);
    read(members.next("uid"), artwork.uid);
    read(members.next("username"), artwork.username);
    readDate(members.next("create_date"), artwork.create_date);
    read(members.next("width"), artwork.width);
    read(members.next("height"), artwork.height);
    read(members.next("bucketPath"), artwork.bucketPath);
    read(members.next("imageUrl"), artwork.imageUrl);
    read(members.next("thumbnailUrl"), artwork.thumbnailUrl);
    read(members.next("seed"), artwork.seed);
    // The member is taken even when it is null, so that "publish" is next in turn; the TXT2IMG
    // default then stays, as in Artwork::fromJson.
    if (const element config = members.next("promptConfig"); !config.is_null())
        artwork.promptConfig = PromptConfigWrittenForm::read(config, RequestType::TXT2IMG);
    read(members.next("publish"), artwork.publish);
    members.finish();
    return artwork;
}

} // namespace

std::optional<std::vector<Artwork>> readWrittenForm(std::string_view text) {
    return SimdJsonFields::readArray<Artwork>(text, readArtwork);
}

} // namespace Tavelo::ArtworkListReader
