/*
 * Reads the list of models from JSON and keeps track of the current one. Both the built-in text
 * and a file go through parseModelList, which rejects the whole list at the first bad entry. The
 * catalog then holds the entries unchanged for its lifetime, so pointers and references to them
 * stay valid, and a mutex guards only the index of the current model.
 */
#include "ModelCatalog.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace mureva::diffusion {

extern const char* const builtInModelListJson; // generated from data/models.json

namespace {

std::string requiredText(const nlohmann::json& entry, const char* key, std::size_t index) {
    const auto found = entry.find(key);
    if (found == entry.end() || !found->is_string() || found->get<std::string>().empty())
        throw std::runtime_error("model " + std::to_string(index) + ": \"" + key +
                                 "\" must be a non-empty string");
    return found->get<std::string>();
}

// Accepts both kinds of slash, whichever system the path was written for.
std::string_view baseName(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

std::vector<ModelEntry> parseModelList(std::string_view json) {
    // Parsing without exceptions yields a discarded value for broken JSON. That is not an array,
    // so the check below reports it too.
    const auto list = nlohmann::json::parse(json, nullptr, false);
    if (!list.is_array() || list.empty())
        throw std::runtime_error("the model list must be a non-empty JSON array");
    std::vector<ModelEntry> models;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& entry = list[i];
        if (!entry.is_object())
            throw std::runtime_error("model " + std::to_string(i) + " is not an object");
        // Braced initialisers run from left to right, so the first bad field in this order is the
        // one reported.
        ModelEntry model{requiredText(entry, "title", i),    requiredText(entry, "model_name", i),
                         requiredText(entry, "hash", i),     requiredText(entry, "sha256", i),
                         requiredText(entry, "filename", i), std::nullopt};
        // Optional: a missing, null or non-text config leaves the field empty instead of failing.
        if (const auto config = entry.find("config"); config != entry.end() && config->is_string())
            model.config = config->get<std::string>();
        models.push_back(std::move(model));
    }
    return models;
}

std::vector<ModelEntry> builtInModels() {
    return parseModelList(builtInModelListJson);
}

std::vector<ModelEntry> loadModelFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read the model list " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return parseModelList(text.str());
}

ModelCatalog::ModelCatalog(std::vector<ModelEntry> models)
    : models_(std::move(models)) {
    if (models_.empty())
        throw std::invalid_argument("a model catalog needs at least one model");
}

// The first match in list order wins, and comparisons are case-sensitive. The pointer leads into
// models_.
const ModelEntry* ModelCatalog::find(std::string_view name) const {
    for (const ModelEntry& model : models_) {
        const std::string_view file = baseName(model.filename);
        if (name == model.title || name == model.modelName || name == file ||
            name == model.filename || name == model.hash || name == model.sha256)
            return &model;
        // "file.safetensors" without the hash, or a title with another hash.
        if (file.size() < name.size() && name.starts_with(file) && name[file.size()] == ' ')
            return &model;
    }
    return nullptr;
}

const ModelEntry& ModelCatalog::current() const {
    std::lock_guard lock(mutex_);
    return models_[current_];
}

// The index comes from the element's address, so model must be an element of this catalog, as find
// or models() gives it, and not a copy.
void ModelCatalog::setCurrent(const ModelEntry& model) {
    std::lock_guard lock(mutex_);
    current_ = std::size_t(&model - models_.data());
}

} // namespace mureva::diffusion
