#pragma once

#include "core/platform/Failure.h"

#include <expected>
#include <string>

namespace brevlane {

// Puts watches on folders and takes them off. The watch session reaches inotify through this,
// so a test can stand in for the kernel where the kernel cannot be made to fail.
class FolderWatcher {
public:
    virtual ~FolderWatcher() = default;

    // A watch for changes of a folder's entries and of itself: the folder that `held` holds open
    // (a descriptor from FileSystem::openFolder), or where there is none (-1), the folder at the
    // path `folder` (ending with "/"), never through a symbolic link at its last name. The
    // watch's id, or the system's error number (ENOSPC when the per-user limit of watches is
    // reached). A folder already watched gives the id it has.
    virtual std::expected<int, Failure> addWatch(const std::string& folder, int held) = 0;
    virtual void removeWatch(int watch) = 0;
};

} // namespace brevlane
