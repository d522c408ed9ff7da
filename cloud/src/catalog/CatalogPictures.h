#pragma once

// The preview pictures a remote configuration names. Catalog lists travel as
// JSON texts inside configuration values; every object in them with an
// "imageUrl" is a catalog entry. The shipped configuration names pictures
// that do not exist yet as "storage://PATH" (PATH: the object path to paint
// them into); once painted they are storage download links.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavelo::catalog {

struct CatalogPicture {
    std::string address;    // the "imageUrl" as the configuration holds it
    std::string path;       // the object path it names
    std::string token;      // the link's token; empty for a placeholder
    std::string prompt;     // from the entry's name, trigger words and styles
    std::string checkpoint; // a checkpoint's model name: its preview is painted with it
    long long seed = 0;     // fixed per path, so a repainted catalog looks the same

    bool placeholder() const { return token.empty(); }
};

// Each address once, by configuration key and then in the order each value
// lists them. Addresses
// that are neither placeholders nor download links are not catalog pictures
// of ours and are left out.
std::vector<CatalogPicture> findCatalogPictures(const std::map<std::string, std::string>& values);

// The values whose text changes when each "imageUrl" equal to a key of
// `replacements` takes the mapped address; unchanged values are left out.
std::map<std::string, std::string>
withAddresses(const std::map<std::string, std::string>& values,
              const std::map<std::string, std::string>& replacements);

} // namespace tavelo::catalog
