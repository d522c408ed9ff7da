/*
 * Picks where objects' bytes are kept and builds that store. The settings file is resolved first,
 * then parsed, then its backend name decides between the local folder and S3. With no settings
 * file at all the folder is used.
 */
#include "storage/StorageBackend.h"

#include "storage/FolderBytes.h"
#include "storage/S3Bytes.h"

#include <cstdlib>
#include <fstream>

namespace tavelo::cloud {

std::unique_ptr<ObjectBytes> openObjectBytes(const std::filesystem::path& dataDir,
                                             const std::filesystem::path& settingsFile) {
    std::filesystem::path file = settingsFile;
    // An explicitly given path skips this existence test, so when it is missing the open below
    // fails loudly instead of falling back to the folder.
    if (file.empty() && std::filesystem::exists(dataDir / "storage.json"))
        file = dataDir / "storage.json";
    if (file.empty())
        return std::make_unique<FolderBytes>(dataDir / "objects");
    std::ifstream in(file);
    if (!in)
        throw std::invalid_argument("cannot read the storage settings " + file.string());
    // With exceptions off, malformed JSON yields a discarded value, which is not an object, so the
    // next check refuses it just like an array or a number.
    auto settings = nlohmann::json::parse(in, nullptr, false);
    if (!settings.is_object())
        throw std::invalid_argument("the storage settings " + file.string() +
                                    " are not a JSON object");
    const std::string backend = settings.value("backend", "folder");
    if (backend == "folder")
        return std::make_unique<FolderBytes>(dataDir / "objects");
    if (backend != "s3")
        throw std::invalid_argument("the storage backend is \"folder\" or \"s3\"");
    return std::make_unique<S3Bytes>(
        s3::readS3Settings(settings, [](const char* name) { return std::getenv(name); }));
}

} // namespace tavelo::cloud
