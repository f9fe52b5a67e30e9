#pragma once

#include "core/platform/FileSystem.h"

#include <string>

namespace brevlane {

// Folder lookups confined to the tree at `root` for one pass over it (a run, or one update of
// watch mode); folders kept open could name other folders after the next rename, so none is
// kept from one pass to the next.
class TreeScope {
public:
    TreeScope(FileSystem& fs, const std::string& root) : fs_(fs) { fs_.enterTree(root); }
    ~TreeScope() { fs_.leaveTree(); }
    TreeScope(const TreeScope&) = delete;
    TreeScope& operator=(const TreeScope&) = delete;

private:
    FileSystem& fs_;
};

} // namespace brevlane
