#pragma once

#include "core/platform/Failure.h"
#include "core/platform/FileDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace brevlane {

// How folders are reached. Between `enter(root)` and `leave()` every folder below `root` is
// reached from its parent's descriptor one name at a time and never through a symbolic link,
// so nothing is read or written outside the tree whatever changes in it meanwhile; up to
// `keptFolderLimit` folders stay open for the next lookups. A root held with `hold` is never
// looked up by its path again. Outside a tree a folder is taken as the system resolves its path.
// Calls may come from several threads at once.
class TreeFolders {
public:
    void enter(const std::string& root);
    void leave();
    std::expected<void, Failure> hold(const std::string& root);
    // Whether `folder` lies in the tree entered now.
    bool inTree(const std::string& folder) const {
        const std::lock_guard lock(mutex_);
        return inTree_ && folder.starts_with(root_);
    }

    // A descriptor of the folder itself (O_PATH), the caller's own.
    std::expected<FileDescriptor, Failure> openFolder(const std::string& folder);
    // The same for writing a file into it, without keeping the folder for later lookups.
    std::expected<FileDescriptor, Failure> openToWrite(const std::string& folder);
    // A new descriptor of the folder that can be listed (its own reading position).
    std::expected<FileDescriptor, Failure> openListing(const std::string& folder);

    // The most folders kept open at once besides the tree's root, whatever the depth.
    static constexpr std::size_t keptFolderLimit = 64;

    // The folder `name` of the folder open as `dirFd`, opened with `access` (O_PATH, or
    // O_RDONLY to be listed), never through a link: openat2 refuses links at once; where the
    // kernel lacks it, O_NOFOLLOW with O_DIRECTORY refuses a link as not a folder. `folder` is
    // its path, for the failure.
    static std::expected<FileDescriptor, Failure> openBeneath(int dirFd, const std::string& name,
                                                              int access,
                                                              const std::string& folder);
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
    // The folder below the tree's root, reached one name at a time from the nearest kept one.
    std::expected<int, Failure> reachInTree(const std::string& folder);
    int keep(std::string path, FileDescriptor fd);
    // The tree's root: the held folder when it is that one, else opened by its path.
    FileDescriptor openRoot() const;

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

    mutable std::mutex mutex_; // guards the members below
    std::uint64_t useCounter_ = 0;
    bool inTree_ = false;
    std::string root_;
    FileDescriptor rootFd_;
    std::string heldRoot_;
    FileDescriptor heldFd_;
    std::unordered_map<std::string, KeptFolder, StringHash, std::equal_to<>> kept_;
};

} // namespace brevlane
