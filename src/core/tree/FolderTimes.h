#pragma once

#include "core/platform/Entry.h"
#include "core/tree/TreeScan.h"

#include <cstdint>

namespace brevlane {

// A folder's modification time as pages and listings show it: the newest modification time of
// what it lists at any depth, the run's own files left out, so that writing a page into a
// folder (which moves the folder's own time) changes no date above it, and a hidden or ignored
// file changes none either. A folder that lists nothing else shows the time it was made.
inline std::int64_t shownFolderTime(const Entry& folder, std::int64_t newest) {
    return newest == TreeScan::noTime ? folder.created : newest;
}

} // namespace brevlane
