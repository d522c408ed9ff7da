#pragma once

// Stored artworks for the gallery's figures: `count` of them in a shuffled
// order of dates, with storage addresses whose cache files (thumbnails of
// the generation sizes) are written into the data folder when asked.

#include "generation/Artwork.h"
#include "platform/DataFolder.h"
#include "platform/Picture.h"

#include <QRandomGenerator>
#include <vector>

namespace Tavelo::Bench {

inline std::vector<Artwork> galleryArtworks(int count, bool writeThumbnails) {
    static const QSize thumbnails[] = {{256, 256}, {256, 414}, {256, 158}};
    std::vector<Artwork> artworks;
    QRandomGenerator random(7);
    PromptConfig config(RequestType::TXT2IMG);
    config.positive_prompt = QStringLiteral("a lighthouse at dusk, dramatic sky, oil painting");
    for (int i = 0; i < count; ++i) {
        const QString id =
            QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728%1").arg(i, 4, 10, QLatin1Char('0'));
        const QSize shape = thumbnails[i % 3];
        if (writeThumbnails)
            DataFolder::writeBytes(
                DataFolder::path() + QStringLiteral("/t_") + id + QStringLiteral(".jpg"),
                Picture(shape.width(), shape.height(), QColor::fromHsv(i * 37 % 360, 150, 210))
                    .encodeJpeg(80));
        const QString storage = QStringLiteral("http://127.0.0.1:9/v1/storage/download/tok/");
        artworks.emplace_back(
            id, QStringLiteral("f6DaUObQK7FEPyewwINELOLrHPuA"), QStringLiteral("Ann"),
            QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)
                .addSecs(qint64(random.bounded(10'000'000))),
            shape.width() * 2, shape.height() * 2, QStringLiteral("20260101"),
            storage + QStringLiteral("images%2F20260101%2F") + id + QStringLiteral(".jpg"),
            storage + QStringLiteral("thumbnails%2F20260101%2Ft_") + id + QStringLiteral(".jpg"),
            1234 + i, config, false);
    }
    return artworks;
}

} // namespace Tavelo::Bench
