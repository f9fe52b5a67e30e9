#pragma once

#include "platform/FileSystem.h"

#include <cstdint>
#include <expected>
#include <string>
#include <unordered_map>

namespace brevlane {

// Folder sizes for one run: the total bytes of the regular files inside a folder at any depth,
// following no symbolic link. Computing a folder's size computes all of its subfolders' sizes
// on the way; they are kept until asked for, so the whole run reads each entry's size once.
// This is exact because the walk builds a folder's page before it writes anything inside that
// folder's subfolders.
class FolderSizes {
public:
    explicit FolderSizes(FileSystem& fs) : fs_(fs) {}

    // The size of `folder` (a path ending with "/"). Each size is handed out once and then
    // forgotten: a folder's size is needed by its parent's page only.
    std::expected<std::uint64_t, Failure> take(const std::string& folder);

private:
    std::expected<std::uint64_t, Failure> compute(const std::string& folder);

    FileSystem& fs_;
    std::unordered_map<std::string, std::uint64_t> known_;
};

} // namespace brevlane
