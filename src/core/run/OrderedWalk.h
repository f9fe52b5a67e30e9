#pragma once

#include "core/run/PreparedFolder.h"
#include "core/run/WalkStatus.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace brevlane {

// A depth-first walk, each folder before its subfolders, that prepares folders (reads them
// and builds their pages) on several threads ahead of their turn, while everything the user
// sees happens on the calling thread, one folder at a time, in walk order: `commit` gives the
// report line and writes the page. The first non-zero status ends the walk: nothing after that
// folder is committed, and what was prepared ahead is dropped.
class OrderedWalk {
public:
    // Called on any thread, for one folder (a path ending with "/").
    using Prepare = std::function<PreparedFolder(const std::string& folder)>;
    // Called on the calling thread, in walk order; returns the status.
    using Commit = std::function<WalkStatus(const std::string& folder, PreparedFolder& prepared)>;

    // `jobs` threads in all, the calling one included; with one, every folder is prepared
    // just before its commit, as a plain walk would.
    OrderedWalk(unsigned jobs, Prepare prepare, Commit commit);

    WalkStatus run(const std::string& start);

    // How far preparing may run ahead of committing: folders, and bytes of built pages.
    std::size_t aheadFolders;
    std::size_t aheadBytes = std::size_t{32} << 20;

private:
    unsigned jobs_;
    Prepare prepare_;
    Commit commit_;
};

} // namespace brevlane
