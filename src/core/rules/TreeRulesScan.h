#pragma once

#include "core/platform/FileSystem.h"
#include "core/rules/TreeRules.h"

#include <string>

namespace brevlane {

// Learns every ignore file of the tree at `start` that a walk would reach, listing names only,
// so that a run without a size scan still finds an unreadable one before its first page. The
// failures go to `rules.noteFailure`; a folder that cannot be listed is left to the walk.
void learnTreeRules(FileSystem& fs, TreeRules& rules, const std::string& start);

} // namespace brevlane
