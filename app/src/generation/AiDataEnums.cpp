/*
 * Converts catalog texts into numbers, lists and dates, giving no value rather than a partial one
 * when a part is malformed. idListFromText() splits with splitPipeList() and converts each piece
 * with decimalFromText(). The pieces are views into the caller's text, which must outlive them.
 */
#include "generation/AiDataEnums.h"

#include <QDateTime>
#include <QTimeZone>
#include <charconv>

namespace Tavelo {

std::optional<int> decimalFromText(std::string_view text) {
    // from_chars() would accept a leading minus, so the first character must be a digit.
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12a" stops before the end and a number too large for int sets the error; both give none.
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::vector<std::string_view>> splitPipeList(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const auto bar = text.find('|', start);
        const auto piece = text.substr(start, bar == std::string_view::npos ? bar : bar - start);
        // "4823|" leaves an empty piece after the bar, so a trailing separator fails like a
        // doubled one.
        if (piece.empty())
            return std::nullopt;
        pieces.push_back(piece);
        if (bar == std::string_view::npos)
            return pieces;
        start = bar + 1;
    }
}

std::optional<std::vector<int>> idListFromText(std::string_view text) {
    const auto pieces = splitPipeList(text);
    if (!pieces)
        return std::nullopt;
    std::vector<int> ids;
    ids.reserve(pieces->size());
    for (const auto piece : *pieces) {
        const auto id = decimalFromText(piece);
        if (!id)
            return std::nullopt;
        ids.push_back(*id);
    }
    return ids;
}

std::optional<QDateTime> dateFromText(std::string_view text) {
    const auto qtext = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Texts without an offset are made UTC before parsing: parsing them as
    // local time would consult the time-zone database for every entry.
    const auto time = qtext.mid(10);
    // The search starts after the ten characters of the date, whose own hyphens would otherwise
    // pass for an offset.
    const bool hasOffset = time.contains(u'Z') || time.contains(u'+') || time.contains(u'-');
    QDateTime date;
    if (qtext.size() == 10) {
        const auto day = QDate::fromString(qtext, Qt::ISODate);
        if (day.isValid())
            date = QDateTime(day, QTime(0, 0), QTimeZone::utc());
    } else {
        date = QDateTime::fromString(hasOffset ? qtext : qtext + u'Z', Qt::ISODateWithMs);
    }
    // Uses qtext again, without the added Z, which does not belong in an RFC 2822 date.
    if (!date.isValid())
        date = QDateTime::fromString(qtext, Qt::RFC2822Date);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace Tavelo
