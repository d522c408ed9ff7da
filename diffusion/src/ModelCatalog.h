#pragma once

// The checkpoints the server pretends to have (GET sd-models), read from a
// JSON list; the built-in list is data/models.json, compiled in. The first
// model is the one loaded at start.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mureva::diffusion {

struct ModelEntry {
    std::string title;     // "name.safetensors [hash]"
    std::string modelName; // the file name without its extension
    std::string hash;      // first 10 hex digits of sha256
    std::string sha256;
    std::string filename; // full path on the server
    std::optional<std::string> config;
};

// Throws std::runtime_error naming what is wrong with the list.
std::vector<ModelEntry> parseModelList(std::string_view json);
std::vector<ModelEntry> builtInModels();
std::vector<ModelEntry> loadModelFile(const std::string& path);

// Models and which one is loaded; a job may switch it for good when it asks
// not to restore the settings afterwards.
class ModelCatalog {
public:
    explicit ModelCatalog(std::vector<ModelEntry> models); // at least one
    const std::vector<ModelEntry>& models() const { return models_; }
    // A model by title, name, file name (with or without folders) or hash;
    // nothing when none matches.
    const ModelEntry* find(std::string_view name) const;
    const ModelEntry& current() const;
    void setCurrent(const ModelEntry& model);

private:
    std::vector<ModelEntry> models_;
    mutable std::mutex mutex_;
    std::size_t current_ = 0;
};

} // namespace mureva::diffusion
