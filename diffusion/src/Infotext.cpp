/*
 * Turns an ordered list of settings into infotext and reads such text back into a list. Writing
 * joins the pairs into one line below the prompts and quotes the values that would break that
 * line. Reading goes the other way: the last line is tried as the parameter line, the lines above
 * it are sorted into prompt and negative prompt, and each pair is unquoted and, if it is a size,
 * split in two. Defaults are filled in last, because they may only go where the text gave no
 * value.
 */
#include "Infotext.h"

#include "JsonStringLiteral.h"
#include "Samplers.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace mureva::diffusion {
namespace {

// The result is a view into the caller's text, so that text must outlive it. Text made up of
// blanks alone gives an empty view.
std::string_view strip(std::string_view text) {
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool isWordByte(char c) {
    // The cast matters because std::isalnum is undefined for negative values, which a plain char
    // can hold for bytes from 0x80 up.
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || u >= 0x80; // bytes of non-ASCII letters count
}

bool isKeyByte(char c) {
    return isWordByte(c) || c == ' ' || c == '-' || c == '/';
}

bool isSpaceByte(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The end of a JSON-style quoted value starting at `at`, when it is one
// (a closing quote followed by a comma or the end); npos otherwise.
std::size_t quotedValueEnd(std::string_view line, std::size_t at) {
    if (at >= line.size() || line[at] != '"')
        return std::string_view::npos;
    std::size_t i = at + 1;
    // A backslash is skipped together with the byte after it, so an escaped quote inside the value
    // does not end it.
    while (i < line.size() && line[i] != '"')
        i += line[i] == '\\' && i + 1 < line.size() ? 2 : 1;
    // An unclosed quote or an empty pair of quotes is not accepted here; findPairs then reads up
    // to the next comma instead.
    if (i >= line.size() || i == at + 1)
        return std::string_view::npos;
    return i + 1 == line.size() || line[i + 1] == ',' ? i + 1 : std::string_view::npos;
}

// The "Key: value" pairs of a parameter line, found the way the web UI's
// reader finds them: a key of word characters, blanks, "-" and "/" ending in
// ":", then a quoted value or everything up to the next comma.
std::vector<std::pair<std::string, std::string>> findPairs(std::string_view line) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t i = 0;
    while (i < line.size()) {
        std::size_t start = i;
        while (start < line.size() && isSpaceByte(line[start]))
            ++start;
        // A key has to begin with a word byte, so stray punctuation is passed over one byte at a
        // time.
        if (start >= line.size() || !isWordByte(line[start])) {
            i = start + 1;
            continue;
        }
        std::size_t keyEnd = start + 1;
        while (keyEnd < line.size() && isKeyByte(line[keyEnd]))
            ++keyEnd;
        // A key needs at least two bytes and a colon right after it. In "a cat, Steps: 20" the run
        // "a cat" stops at the comma and is dropped, and the scan resumes there and finds "Steps".
        // Since keyEnd is always past start, each round moves forward.
        if (keyEnd - start < 2 || keyEnd >= line.size() || line[keyEnd] != ':') {
            i = keyEnd;
            continue;
        }
        std::size_t value = keyEnd + 1;
        while (value < line.size() && isSpaceByte(line[value]))
            ++value;
        std::size_t valueEnd = quotedValueEnd(line, value);
        // An unquoted value ends at the comma or at the end of the line, and may be empty. Quoted
        // values keep their quotes here; parseInfotext removes them.
        if (valueEnd == std::string_view::npos)
            valueEnd = std::min(line.find(',', value), line.size());
        pairs.emplace_back(line.substr(start, keyEnd - start),
                           line.substr(value, valueEnd - value));
        i = valueEnd + 1; // past the comma
    }
    return pairs;
}

bool isSize(const std::string& value, std::string& width, std::string& height) {
    // Splits at the first "x" and wants digits alone on both sides: "512x768" gives "512" and
    // "768", while "1x2x3" fails on "2x3". The outputs are written only on success.
    const auto x = value.find('x');
    const auto digits = [](std::string_view t) {
        return !t.empty() &&
               std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (x == std::string::npos || !digits(std::string_view(value).substr(0, x)) ||
        !digits(std::string_view(value).substr(x + 1)))
        return false;
    width = value.substr(0, x);
    height = value.substr(x + 1);
    return true;
}

bool has(const InfotextParameters& parameters, std::string_view key) {
    return std::any_of(parameters.begin(), parameters.end(),
                       [&](const auto& p) { return p.first == key; });
}

void addDefault(InfotextParameters& parameters, std::string key, std::string value) {
    if (!has(parameters, key))
        parameters.emplace_back(std::move(key), std::move(value));
}

std::string* find(InfotextParameters& parameters, std::string_view key) {
    // The returned pointer refers into the vector, so it holds only until an entry is added.
    for (auto& [k, v] : parameters)
        if (k == key)
            return &v;
    return nullptr;
}

// A key written twice keeps its first place and its last value.
void set(InfotextParameters& parameters, std::string key, std::string value) {
    if (std::string* existing = find(parameters, key))
        *existing = std::move(value);
    else
        parameters.emplace_back(std::move(key), std::move(value));
}

// What a reader assumes for settings an infotext leaves out, because the
// writer omits values that are at their defaults.
void addReaderDefaults(InfotextParameters& result) {
    // The "Hires resize-1" and "Hires resize-2" keys match the halves parseInfotext makes of a
    // "Hires resize" size, so these zeros appear only when no such size was given.
    static const std::pair<const char*, const char*> defaults[] = {
        {"Clip skip", "1"},
        {"Hires resize-1", "0"},
        {"Hires resize-2", "0"},
        {"Hires sampler", "Use same sampler"},
        {"Hires checkpoint", "Use same checkpoint"},
        {"Hires prompt", ""},
        {"Hires negative prompt", ""},
        {"Mask mode", "Inpaint masked"},
        {"Masked content", "original"},
        {"Inpaint area", "Whole picture"},
        {"Masked area padding", "32"},
        {"RNG", "GPU"},
    };
    for (const auto& [key, value] : defaults)
        addDefault(result, key, value);
    // Pictures from before schedule types were separate carry it in the
    // sampler name.
    if (std::string* sampler = find(result, "Sampler"); sampler && !has(result, "Schedule type")) {
        std::string name, scheduler;
        // Must run before the "Automatic" default below, which would otherwise make the schedule
        // type look present and leave the suffix in the sampler name.
        if (splitSchedulerSuffix(*sampler, name, scheduler)) {
            *sampler = name;
            // Adding an entry can move the vector's storage and invalidate `sampler`, so the
            // shortened name is stored through it first.
            result.emplace_back("Schedule type", scheduler);
        }
    }
    addDefault(result, "Schedule type", "Automatic");
    addDefault(result, "VAE Encoder", "Full");
    addDefault(result, "VAE Decoder", "Full");
}

} // namespace

std::string formatFloat(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // The letters catch exponents, "nan" and "inf", which must not get a fraction: 7 becomes
    // "7.0", but "1e+20" stays as it is.
    if (text.find_first_of(".eni") == std::string::npos)
        text += ".0";
    return text;
}

std::string quoteInfotextValue(std::string_view value) {
    // A comma would end the value early for findPairs, a line break would split the parameter
    // line, and a colon could make part of the value look like a key.
    return value.find_first_of(",:\n") == std::string_view::npos ? std::string(value)
                                                                 : jsonQuote(value);
}

std::string writeInfotext(std::string_view prompt, std::string_view negativePrompt,
                          const InfotextParameters& parameters) {
    std::string line;
    for (const auto& [key, value] : parameters) {
        if (!line.empty())
            line += ", ";
        line += key + ": " + quoteInfotextValue(value);
    }
    std::string text(prompt);
    if (!negativePrompt.empty())
        text += "\nNegative prompt: " + std::string(negativePrompt);
    text += "\n" + line;
    // Stripping removes the line break left at the front by an empty prompt or at the end by an
    // empty parameter list.
    return std::string(strip(text));
}

InfotextParameters parseInfotext(std::string_view text) {
    std::vector<std::string> lines;
    const std::string_view stripped = strip(text);
    for (std::size_t start = 0;;) {
        const std::size_t end = stripped.find('\n', start);
        // On the last line `end` is npos, and substr cuts the oversized count down to what
        // remains.
        lines.emplace_back(stripped.substr(start, end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    // There is a last line even for empty text, because the loop adds one line before it checks
    // for the end.
    std::string parameterLine = lines.back();
    lines.pop_back();
    // With fewer than three pairs the last line counts as prompt text, so a prompt ending in
    // "style: oil" is not taken for settings.
    if (findPairs(parameterLine).size() < 3) {
        lines.push_back(parameterLine);
        parameterLine.clear();
    }

    std::string prompt, negativePrompt;
    bool inNegative = false;
    for (const std::string& raw : lines) {
        std::string_view line = strip(raw);
        if (line.starts_with("Negative prompt:")) {
            inNegative = true;
            // 16 is the length of "Negative prompt:". From this line on, every further line
            // belongs to the negative prompt.
            line = strip(line.substr(16));
        }
        std::string& target = inNegative ? negativePrompt : prompt;
        // No line break is added while the target is empty, so leading blank lines vanish while
        // those between text lines stay.
        target += (target.empty() ? "" : "\n") + std::string(line);
    }

    InfotextParameters result;
    for (auto& [key, value] : findPairs(parameterLine)) {
        // A value that looks quoted but cannot be decoded is kept as written, quotes included.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = jsonUnquote(value).value_or(value);
        std::string width, height;
        // Applies to any key, so "Size: 512x768" is stored as "Size-1" = 512 and "Size-2" = 768,
        // with no plain "Size" entry.
        if (isSize(value, width, height)) {
            set(result, key + "-1", width);
            set(result, key + "-2", height);
        } else {
            set(result, key, value);
        }
    }
    set(result, "Prompt", prompt);
    set(result, "Negative prompt", negativePrompt);
    addReaderDefaults(result);
    return result;
}

} // namespace mureva::diffusion
