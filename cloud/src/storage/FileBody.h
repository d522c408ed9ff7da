#pragma once

// A stored file sent as a reply body, a piece at a time from an open
// descriptor: a replacement that removes the file meanwhile does not cut the
// download short, and the file never sits in memory whole.

#include "mureva/common/Http.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace tavelo::cloud {

class FileBody : public mureva::common::BodySource {
public:
    // nullptr when there is no such file.
    static std::shared_ptr<FileBody> open(const std::filesystem::path& file);
    ~FileBody() override;
    FileBody(const FileBody&) = delete;
    FileBody& operator=(const FileBody&) = delete;

    std::uint64_t size() const override { return size_; }
    void pull(Deliver deliver) override;

private:
    FileBody(int descriptor, std::uint64_t size);

    int descriptor_;
    std::uint64_t size_;
    std::vector<char> piece_;
};

} // namespace tavelo::cloud
