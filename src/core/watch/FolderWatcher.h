#pragma once

#include <expected>
#include <string>

namespace brevlane {

// Puts watches on folders and takes them off. The watch session reaches inotify through this,
// so a test can stand in for the kernel where the kernel cannot be made to fail.
class FolderWatcher {
public:
    virtual ~FolderWatcher() = default;

    // A watch on `folder` (a path ending with "/") for changes of its entries and of itself,
    // never through a symbolic link at its last name. The watch's id, or the system's error
    // number (ENOSPC when the per-user limit of watches is reached).
    virtual std::expected<int, int> addWatch(const std::string& folder) = 0;
    virtual void removeWatch(int watch) = 0;
};

} // namespace brevlane
