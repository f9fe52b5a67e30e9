#pragma once

#include "core/platform/FileDescriptor.h"
#include "core/platform/FileSystem.h"

#include <cstdint>
#include <mutex>
#include <random>
#include <string_view>
#include <unordered_map>

namespace brevlane {

// The file system of this machine, through POSIX and Linux calls.
class PosixFileSystem final : public FileSystem {
public:
    std::expected<FolderEntries, Failure> readFolder(const std::string& folder) override;
    std::expected<std::optional<Entry>, Failure> readEntry(const std::string& folder,
                                                           const std::string& leaf) override;
    std::expected<std::vector<ListedName>, Failure> listNames(const std::string& folder) override;
    std::expected<std::vector<std::string>, Failure>
    listSubfolders(const std::string& folder) override;
    bool fileExists(const std::string& path) override;
    std::expected<std::string, Failure> readFile(const std::string& path) override;
    void enterTree(const std::string& root) override;
    void leaveTree() override;
    std::expected<void, Failure> holdTree(const std::string& root) override;
    void releaseTree() override;
    std::expected<FileDescriptor, Failure> openFolder(const std::string& folder) override;
    std::expected<void, Failure> replaceFiles(const std::vector<FileWrite>& files,
                                              ReplaceMode mode) override;
    bool isOwnTemporary(std::string_view name) const override;

    // The most folders kept open at once besides the tree's root, whatever the depth.
    static constexpr std::size_t keptFolderLimit = 64;
    // How many folders are open now, for tests of the limit.
    std::size_t keptFolderCount() const {
        const std::lock_guard lock(mutex_);
        return kept_.size();
    }

private:
    // A descriptor of a folder to use as the base of *at calls: owned, or one kept here (valid
    // until the next lookup).
    struct FolderRef {
        FileDescriptor owned;
        int fd = -1;
    };
    std::expected<FolderRef, Failure> folderRef(const std::string& folder);
    // A new descriptor of `folder` that can be listed; the only way to `folderRef`, which
    // needs the lock.
    std::expected<FileDescriptor, Failure> openListing(const std::string& folder);
    // The folder below the tree's root, reached one name at a time from the nearest kept one.
    std::expected<int, Failure> reachInTree(const std::string& folder);
    int keep(std::string path, FileDescriptor fd);
    // The tree's root: the held folder when it is that one, else opened by its path.
    FileDescriptor openRoot() const;

    struct StagedFile;
    std::expected<void, Failure> stage(const FileWrite& file, ReplaceMode mode, StagedFile& out,
                                       bool followed);

    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    struct KeptFolder {
        FileDescriptor fd;
        std::uint64_t lastUse = 0;
    };

    mutable std::mutex mutex_; // guards the members below: folders are read from several threads
    std::mt19937_64 random_{std::random_device{}()};
    const std::uint64_t temporaryKey_ = random_();
    std::uint64_t useCounter_ = 0;
    bool inTree_ = false;
    std::string root_;
    FileDescriptor rootFd_;
    std::string heldRoot_;
    FileDescriptor heldFd_;
    std::unordered_map<std::string, KeptFolder, StringHash, std::equal_to<>> kept_;
};

} // namespace brevlane
