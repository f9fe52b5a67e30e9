#pragma once

#include "core/platform/FileSystem.h"
#include "core/run/RunEvents.h"

#include <mutex>
#include <string>
#include <vector>

namespace brevlane {

// Folders a run leaves out (hidden or excluded), as the walk meets them, and the pages and
// listings this program wrote into them before they were left out: such a page still lists
// what the rules now hide. Told of, a folder below is looked into only where its parent held
// one; removed, every folder below is looked into, so that none is left behind once the
// pages above it are gone.
class StaleFiles {
public:
    // From any thread.
    void leftOut(std::string folder) {
        const std::lock_guard lock(mutex_);
        folders_.push_back(std::move(folder));
    }

    // Tells of each such file, removing it when asked; `leaves` are the run's own file names.
    void settleUp(FileSystem& fs, const std::vector<std::string>& leaves, bool remove,
                  RunEvents& events);

private:
    std::mutex mutex_;
    std::vector<std::string> folders_;
};

} // namespace brevlane
