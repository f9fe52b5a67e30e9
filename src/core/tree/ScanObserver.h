#pragma once

#include "core/platform/Entry.h"

#include <cstdint>
#include <string>

namespace brevlane {

// Hears what a static run reads of its tree, so that watch mode can start from the run's own
// reading rather than a second one. Its calls come from any of the run's threads.
class ScanObserver {
public:
    virtual ~ScanObserver() = default;
    // Just before the folder (a path ending with "/") is read: whatever changes in it from now
    // on must be noticed.
    virtual void beforeRead(const std::string& path) = 0;
    // A folder as the run leaves it, once its subtree is read: its entries with its own page
    // as the run is about to write it. A folder that could not be read is not told of.
    struct Folder {
        std::uint32_t index; // its place in the run's reading; the start folder is 0
        const std::string& path;
        FolderEntries& entries; // the observer may take them
    };
    virtual void folderRead(const Folder& folder) = 0;
};

} // namespace brevlane
