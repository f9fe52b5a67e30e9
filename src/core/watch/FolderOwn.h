#pragma once

#include "core/platform/Entry.h"

#include <cstdint>
#include <optional>

namespace brevlane {

// What watch mode keeps of a folder's own listing: the bytes of its regular files, and the
// first entry in listing order whose metadata could not be read (its name and why only).
struct FolderOwn {
    std::uint64_t bytes = 0;
    std::optional<Entry> firstUnreadable;
};

inline FolderOwn folderOwnOf(const FolderEntries& entries) {
    FolderOwn own;
    for (const Entry& entry : entries) {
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
