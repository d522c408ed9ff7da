#pragma once

#include "generation/Outcome.h"
#include "generation/PromptConfig.h"
#include "platform/Json.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <string_view>
#include <vector>

namespace Tavelo {

// One kept picture: where the picture and its thumbnail are, who made it and
// when, and the settings it was made with. The configuration is a copy of its
// own, so later edits on a generation screen never reach a stored artwork.
class Artwork {
public:
    Artwork(QString id, QString uid, QString username, QDateTime create_date, int width, int height,
            QString bucketPath, QString imageUrl, QString thumbnailUrl, int seed,
            PromptConfig promptConfig, bool publish);

    // From a document of the artworks collection. Every key but "publish"
    // must be there; values are read from their text form.
    static Outcome<Artwork> fromDictionary(const QString& id, const Json& documentDictionary);
    // The document form: "create_date" in Unix seconds, "promptConfig" as
    // its JSON text.
    Json ToDictionary() const;

    // The local form kept in "artworkList": the twelve fields by name,
    // "create_date" as ISO 8601 text with milliseconds and the zone offset
    // (or "Z" for UTC), null when the artwork has no date.
    Json toJson() const;
    static Outcome<Artwork> fromJson(const Json& object);

    // Whether the picture file named by imageUrl's last segment lies in the
    // private data folder.
    bool isSaved() const;

    QString id;
    QString uid;
    QString username;
    QDateTime create_date;
    int width = 0;
    int height = 0;
    QString bucketPath;
    QString imageUrl;
    QString thumbnailUrl;
    int seed = 0;
    PromptConfig promptConfig;
    bool publish = false;
};

// A "create_date" of the local form as it is read: local times written with
// their offset come back as local times, an empty text as no date (an
// invalid QDateTime). None for any other text that is no date.
std::optional<QDateTime> artworkDateFromText(const QString& text);

// The stored list's text and back. A text that is not a list of artworks is
// a failure naming the first bad entry.
Outcome<std::vector<Artwork>> artworkListFromJsonText(std::string_view text);
std::string artworkListToJsonText(const std::vector<Artwork>& artworks);

} // namespace Tavelo
