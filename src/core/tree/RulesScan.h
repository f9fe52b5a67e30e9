#pragma once

#include "core/platform/FileSystem.h"
#include "core/tree/TreeRules.h"

#include <string>

namespace brevlane {

// Learns every ignore file of the tree at `start` that a walk would reach, listing names only,
// `jobs` folders at a time, so that a run without a size scan still finds an unreadable one
// before its first page. The failures go to `rules.noteFailure`; a folder that cannot be
// listed is left to the walk, which meets the same failure.
void scanRules(FileSystem& fs, TreeRules& rules, const std::string& start, unsigned jobs);

} // namespace brevlane
