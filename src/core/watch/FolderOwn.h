#pragma once

#include "core/platform/Entry.h"
#include "core/tree/TreeScan.h"

#include <algorithm>
#include <string>
#include <vector>

#include <cstdint>
#include <optional>

namespace brevlane {

// What watch mode keeps of a folder's own listing: the bytes of its regular files, and the
// first entry in listing order whose metadata could not be read (its name and why only).
struct FolderOwn {
    std::uint64_t bytes = 0;
    std::int64_t newest = TreeScan::noTime; // of what it lists but its subfolders and `ownFiles`
    std::optional<Entry> firstUnreadable;
};

inline FolderOwn folderOwnOf(const FolderEntries& entries,
                             const std::vector<std::string>& ownFiles) {
    FolderOwn own;
    for (const Entry& entry : entries) {
        if (entry.isDescribed() && !entry.isRealFolder() &&
            std::ranges::find(ownFiles, entry.name) == ownFiles.end())
            own.newest = std::max(own.newest, entry.modified);
        if (entry.unreadable) {
            if (own.firstUnreadable) continue;
            Entry kept;
            kept.name = entry.name;
            kept.kind = entry.kind;
            kept.isLink = entry.isLink;
            kept.unreadable = entry.unreadable;
            own.firstUnreadable = std::move(kept);
        } else if (entry.isRealFile()) {
            own.bytes += entry.size;
        }
    }
    return own;
}

} // namespace brevlane
