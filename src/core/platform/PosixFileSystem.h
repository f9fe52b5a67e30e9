#pragma once

#include "platform/FileSystem.h"

#include <cstdint>

namespace brevlane {

// The file system of this machine, through POSIX and Linux calls.
class PosixFileSystem final : public FileSystem {
public:
    std::expected<FolderEntries, Failure> readFolder(const std::string& folder) override;
    std::expected<std::vector<std::string>, Failure>
    listSubfolders(const std::string& folder) override;
    bool fileExists(const std::string& path) override;
    std::expected<std::string, Failure> readFile(const std::string& path) override;
    std::expected<void, Failure> replaceFile(const std::string& folder, const std::string& leaf,
                                             std::string_view bytes, ReplaceMode mode) override;

private:
    std::uint64_t temporaryCounter_ = 0;
};

} // namespace brevlane
