#include "generation/GenerationInfotext.h"

#include <QStringList>
#include <array>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

namespace Tavelo {

namespace {

const QString NEGATIVE = QStringLiteral("Negative prompt:");
const QString STEPS = QStringLiteral("Steps:");

// The older fixed form's markers, in the order its fields are cut.
const std::array<QString, 8> MARKERS{
    NEGATIVE,
    STEPS,
    QStringLiteral("Sampler:"),
    QStringLiteral("CFG scale:"),
    QStringLiteral("Seed:"),
    QStringLiteral("Face restoration:"),
    QStringLiteral("Model:"),
    QStringLiteral("Seed resize from:"),
};

bool isKeyCharacter(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u' ' || c == u'-' || c == u'/';
}

// The length of the `Key:` that starts at `at` (up to and with its colon),
// or 0 when none does: a key starts with a letter, digit or underscore.
qsizetype keyLength(const QString& text, qsizetype at) {
    if (at >= text.size() || !(text[at].isLetterOrNumber() || text[at] == u'_'))
        return 0;
    qsizetype end = at;
    while (end < text.size() && isKeyCharacter(text[end]))
        ++end;
    return end < text.size() && text[end] == u':' ? end + 1 - at : 0;
}

// A quoted value's end (the index after its closing quote), or -1.
qsizetype quotedEnd(const QString& text, qsizetype open) {
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        if (text[i] == u'\\')
            ++i;
        else if (text[i] == u'"')
            return i + 1;
    }
    return -1;
}

QString unquoted(const QString& quoted) {
    const auto parsed = nlohmann::json::parse(quoted.toStdString(), nullptr, false);
    return parsed.is_string() ? QString::fromStdString(parsed.get<std::string>())
                              : quoted.mid(1, quoted.size() - 2);
}

using Entries = std::map<QString, QString>;

// The `Key: value, ...` entries of a parameter line; a value holding a
// comma, a colon or a line break is a JSON string. Text that is no entry is
// passed over up to the next comma. The first entry of a key wins.
Entries entriesOf(const QString& line) {
    Entries entries;
    qsizetype at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at].isSpace())
            ++at;
        const qsizetype key = keyLength(line, at);
        if (key == 0) {
            const qsizetype comma = line.indexOf(u',', at);
            at = comma < 0 ? line.size() : comma + 1;
            continue;
        }
        const QString name = line.mid(at, key - 1).trimmed();
        at += key;
        while (at < line.size() && line[at] == u' ')
            ++at;
        QString value;
        const qsizetype close = at < line.size() && line[at] == u'"' ? quotedEnd(line, at) : -1;
        if (close > 0) {
            value = unquoted(line.mid(at, close - at));
            const qsizetype comma = line.indexOf(u',', close);
            at = comma < 0 ? line.size() : comma + 1;
        } else {
            const qsizetype comma = line.indexOf(u',', at);
            const qsizetype end = comma < 0 ? line.size() : comma;
            value = line.mid(at, end - at).trimmed();
            at = end + 1;
        }
        entries.try_emplace(name, value);
    }
    return entries;
}

// Where the parameter line starts: at its "Steps:" entry (the last one that
// begins a line or follows ", "), else at the last line when that line is a
// list of at least three entries; -1 when the text has none.
qsizetype parameterLineStart(const QString& text) {
    for (qsizetype at = text.lastIndexOf(STEPS); at >= 0;
         at = at == 0 ? -1 : text.lastIndexOf(STEPS, at - 1)) {
        if (at == 0 || text[at - 1] == u'\n' || text.mid(at - 2, 2) == QLatin1String(", "))
            return at;
    }
    const qsizetype lastLine = text.lastIndexOf(u'\n') + 1;
    return entriesOf(text.mid(lastLine)).size() >= 3 ? lastLine : -1;
}

// Where `marker` first starts an entry of `text` (at a line's start or after
// ", "), or -1.
qsizetype entryStart(const QString& text, const QString& marker) {
    for (qsizetype at = text.indexOf(marker); at >= 0; at = text.indexOf(marker, at + 1)) {
        if (at == 0 || text[at - 1] == u'\n' || text.mid(at - 2, 2) == QLatin1String(", "))
            return at;
    }
    return -1;
}

bool markersInOrder(const QString& text) {
    qsizetype previous = -1;
    for (const auto& marker : MARKERS) {
        const qsizetype at = text.indexOf(marker);
        if (at <= previous)
            return false;
        previous = at;
    }
    return true;
}

// A cut piece up to the next `Key:` entry it ran into: where the older form
// had further entries between two markers (a VAE after the model, a batch
// size), the piece is still the one value.
QString firstValue(const QString& piece) {
    for (qsizetype comma = piece.indexOf(u','); comma >= 0;
         comma = piece.indexOf(u',', comma + 1)) {
        qsizetype at = comma + 1;
        while (at < piece.size() && piece[at] == u' ')
            ++at;
        if (keyLength(piece, at) > 0)
            return piece.left(comma).trimmed();
    }
    return piece;
}

std::optional<int> intOf(const QString& text) {
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

std::optional<float> floatOf(const QString& text) {
    bool ok = false;
    const float value = text.trimmed().toFloat(&ok); // always with a decimal point
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<QString> textOf(const Entries& entries, const QString& key) {
    const auto found = entries.find(key);
    if (found == entries.end() || found->second.isEmpty())
        return std::nullopt;
    return found->second;
}

void readEntries(GenerationInfotext& info, const Entries& entries) {
    const auto number = [&](const char* key) {
        const auto text = textOf(entries, QLatin1String(key));
        return text ? intOf(*text) : std::nullopt;
    };
    info.steps = number("Steps");
    info.seed = number("Seed");
    if (const auto cfg = textOf(entries, QStringLiteral("CFG scale")))
        info.cfgScale = floatOf(*cfg);
    info.sampler = textOf(entries, QStringLiteral("Sampler"));
    const auto schedule = textOf(entries, QStringLiteral("Schedule type"));
    if (info.sampler && schedule && *schedule != QLatin1String("Automatic"))
        *info.sampler += u' ' + *schedule;
    info.model = textOf(entries, QStringLiteral("Model"));
    if (const auto size = textOf(entries, QStringLiteral("Size"))) {
        const QStringList sides = size->split(u'x');
        if (sides.size() == 2) {
            info.width = intOf(sides[0]);
            info.height = intOf(sides[1]);
        }
    }
}

void readMarkers(GenerationInfotext& info, const QString& text) {
    const auto cut = [&](int left, int right) {
        return getBetween(text, MARKERS[std::size_t(left)], MARKERS[std::size_t(right)]);
    };
    info.prompt = getBetween(text, std::nullopt, NEGATIVE);
    info.negativePrompt = cut(0, 1);
    info.steps = intOf(firstValue(cut(1, 2)));
    const QString sampler = firstValue(cut(2, 3));
    info.sampler = sampler.isEmpty() ? std::nullopt : std::optional(sampler);
    info.cfgScale = floatOf(firstValue(cut(3, 4)));
    info.seed = intOf(firstValue(cut(4, 5)));
    const QString model = firstValue(cut(6, 7));
    info.model = model.isEmpty() ? std::nullopt : std::optional(model);
}

QString withoutTrailingComma(QString piece) {
    piece = piece.trimmed();
    if (piece.endsWith(u','))
        piece.chop(1);
    return piece;
}

} // namespace

QString getBetween(const QString& input, const std::optional<QString>& leftKey,
                   const std::optional<QString>& rightKey) {
    qsizetype start = 0;
    if (leftKey) {
        const qsizetype at = input.indexOf(*leftKey);
        start = at < 0 ? 0 : at + leftKey->size();
    }
    qsizetype end = input.size();
    if (rightKey) {
        const qsizetype at = input.indexOf(*rightKey);
        end = at < 0 ? input.size() : at;
    }
    if (end <= start)
        return QString();
    return withoutTrailingComma(input.mid(start, end - start));
}

GenerationInfotext GenerationInfotext::read(const QString& text) {
    GenerationInfotext info;
    const qsizetype parameters = parameterLineStart(text);
    QString head = parameters < 0 ? text : text.left(parameters);
    if (parameters >= 0) {
        const qsizetype lineEnd = text.indexOf(u'\n', parameters);
        readEntries(info, entriesOf(text.mid(parameters, lineEnd < 0 ? -1 : lineEnd - parameters)));
    }
    if (markersInOrder(text)) {
        readMarkers(info, text);
        return info;
    }
    const qsizetype negative = entryStart(head, NEGATIVE);
    if (negative >= 0) {
        info.negativePrompt = withoutTrailingComma(head.mid(negative + NEGATIVE.size()));
        head.truncate(negative);
    }
    info.prompt = withoutTrailingComma(head);
    return info;
}

} // namespace Tavelo
