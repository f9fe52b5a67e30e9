#pragma once

#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <deque>

namespace brevlane {

// The file system of this machine, through POSIX and Linux calls.
class PosixFileSystem final : public FileSystem {
public:
    std::expected<FolderEntries, Failure> readFolder(const std::string& folder) override;
    std::expected<std::vector<std::string>, Failure>
    listSubfolders(const std::string& folder) override;
    bool fileExists(const std::string& path) override;
    std::expected<std::string, Failure> readFile(const std::string& path) override;
    void keepOpenFolders(bool keep) override;
    std::expected<void, Failure> replaceFile(const std::string& folder, const std::string& leaf,
                                             std::string_view bytes, ReplaceMode mode) override;

private:
    // A new descriptor of `folder` (a path ending with "/").
    std::expected<FileDescriptor, Failure> openFolder(const std::string& folder);

    struct OpenFolder {
        std::string path;
        FileDescriptor fd;
    };
    static constexpr std::size_t keptFolderLimit = 64;

    std::uint64_t temporaryCounter_ = 0;
    bool keepFolders_ = false;
    std::deque<OpenFolder> keptFolders_; // most recently opened last
};

} // namespace brevlane
