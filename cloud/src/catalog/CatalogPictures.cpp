/*
 * Finds and rewrites picture addresses inside the JSON texts of the configuration. Both public
 * functions parse each value, pass over those that hold no object or array, and walk the rest with
 * forEachEntry. findCatalogPictures collects what painting needs, and withAddresses puts the new
 * links in. The exact address text ties the two together: it is the key by which a painted picture
 * finds its entries again.
 */
#include "catalog/CatalogPictures.h"

#include "mureva/common/PercentEncoding.h"

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

namespace tavelo::catalog {

namespace {

using nlohmann::ordered_json;

constexpr std::string_view placeholderScheme = "storage://";
constexpr std::string_view downloadRoute = "/v1/storage/download/";

// The path and token an address names; nullopt for any other address.
std::optional<std::pair<std::string, std::string>> parseAddress(std::string_view address) {
    if (address.starts_with(placeholderScheme))
        return std::pair{std::string(address.substr(placeholderScheme.size())), std::string()};
    // The route may stand anywhere in the address and the host is not compared, so links written
    // under an earlier public address are still recognised.
    std::size_t route = address.find(downloadRoute);
    if (route == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = address.substr(route + downloadRoute.size());
    std::size_t slash = rest.find('/');
    // Exactly one slash may follow the token, so slashes in the path must be percent-encoded:
    // "T/a%2Fb.png" gives token "T" and path "a/b.png", while "T/a/b.png" is turned down.
    if (slash == 0 || slash == std::string_view::npos ||
        rest.find('/', slash + 1) != std::string_view::npos)
        return std::nullopt;
    auto path = mureva::common::percentDecode(rest.substr(slash + 1));
    if (!path || path->empty())
        return std::nullopt;
    return std::pair{*path, std::string(rest.substr(0, slash))};
}

std::string text(const ordered_json& entry, const char* key) {
    auto found = entry.find(key);
    return found != entry.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// "DIGIT_ART|REALISTIC" reads "digit art, realistic" in a prompt.
std::string styleWords(std::string styles) {
    std::string words;
    for (char c : styles) {
        if (c == '|')
            words += ", ";
        else if (c == '_')
            words += ' ';
        else
            words += char(std::tolower((unsigned char)c));
    }
    return words;
}

std::string promptOf(const ordered_json& entry) {
    std::string prompt;
    for (const std::string& piece : {text(entry, "display_name"), text(entry, "trigger_word"),
                                     styleWords(text(entry, "styles_str"))}) {
        // Skipping empty pieces avoids stray commas: the name "Ink", no trigger word and the style
        // "DIGIT_ART" give "Ink, digit art".
        if (piece.empty())
            continue;
        if (!prompt.empty())
            prompt += ", ";
        prompt += piece;
    }
    return prompt;
}

long long seedOf(std::string_view path) {
    std::uint32_t hash = 2166136261u; // FNV-1a: stable across builds and machines
    for (unsigned char c : path)
        hash = (hash ^ c) * 16777619u;
    // Clearing the top bit keeps the seed between 0 and 2147483647.
    return hash & 0x7fffffff;
}

// Calls `visit` with every catalog entry object inside a configuration value.
void forEachEntry(ordered_json& node, const std::function<void(ordered_json&)>& visit) {
    // The entry is visited before its children are walked, so entries nested inside an entry are
    // found too.
    if (node.is_object() && node.contains("imageUrl") && node["imageUrl"].is_string())
        visit(node);
    if (node.is_structured())
        for (auto& child : node)
            forEachEntry(child, visit);
}

std::optional<ordered_json> parsed(const std::string& value) {
    // Plain words, numbers and malformed text are ordinary configuration values here, so they are
    // passed over without an error.
    auto json = ordered_json::parse(value, nullptr, false);
    if (json.is_discarded() || !json.is_structured())
        return std::nullopt;
    return json;
}

} // namespace

std::vector<CatalogPicture> findCatalogPictures(const std::map<std::string, std::string>& values) {
    std::vector<CatalogPicture> pictures;
    std::set<std::string> seen;
    for (const auto& [key, value] : values) {
        auto json = parsed(value);
        if (!json)
            continue;
        forEachEntry(*json, [&](ordered_json& entry) {
            std::string address = entry["imageUrl"].get<std::string>();
            auto named = parseAddress(address);
            // When several entries share an address, the first one met supplies the prompt and
            // checkpoint, and the picture is painted once.
            if (!named || !seen.insert(address).second)
                return;
            pictures.push_back({address, named->first, named->second, promptOf(entry),
                                text(entry, "model_name"), seedOf(named->first)});
        });
    }
    return pictures;
}

std::map<std::string, std::string>
withAddresses(const std::map<std::string, std::string>& values,
              const std::map<std::string, std::string>& replacements) {
    std::map<std::string, std::string> changed;
    for (const auto& [key, value] : values) {
        auto json = parsed(value);
        if (!json)
            continue;
        bool touched = false;
        forEachEntry(*json, [&](ordered_json& entry) {
            auto replacement = replacements.find(entry["imageUrl"].get<std::string>());
            if (replacement != replacements.end()) {
                // Every entry with this address is changed, including those findCatalogPictures
                // skipped as repeats.
                entry["imageUrl"] = replacement->second;
                touched = true;
            }
        });
        // Writing the JSON out again drops its original spacing, so values without a replacement
        // are left out rather than reformatted.
        if (touched)
            changed[key] = json->dump();
    }
    return changed;
}

} // namespace tavelo::catalog
