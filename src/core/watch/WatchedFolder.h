#pragma once

#include "core/platform/Entry.h"
#include "core/platform/Failure.h"
#include "core/platform/SeldomValue.h"
#include "core/tree/TreeRules.h"
#include "core/tree/TreeScan.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace brevlane {

// What watch mode keeps of one folder of the tree: enough for the size cells of its parent's
// page and to know when its own page must be built again. Its entries are not kept: a page to
// build lists its folder again (see FolderReader), so a tree of a million files costs a few
// hundred bytes a folder, not a listing.
struct WatchedFolder {
    std::string name; // its name in its parent; empty for the start folder
    WatchedFolder* parent = nullptr;
    std::map<std::string, std::unique_ptr<WatchedFolder>> children; // the subfolders entered
    int watch = -1;                                                 // -1 while it has none

    bool listed = false;       // whether its last listing succeeded; `problem` says why not
    bool ignoreRead = false;   // whether its ignore file has been read (or found absent)
    bool pageTouched = false;  // someone else changed its page since we wrote it
    bool notPagedTold = false; // that it cannot be read has been told
    // Why its size cannot be known: it could not be listed, or an entry could not be read.
    // Held out of line, as what follows: a tree's folders seldom have one.
    SeldomValue<Failure> problem;
    // The first entry, in listing order, whose metadata could not be read (its name and why):
    // a size's first problem is found in listing order among it and the subfolders.
    SeldomValue<Entry> firstUnreadable;
    std::uint64_t ownBytes = 0;     // regular files directly inside it
    std::uint64_t subtreeBytes = 0; // regular files inside it at any depth
    // The newest modification time of what it lists but its subfolders, and at any depth (the
    // run's own files left out): the time pages show as the folder's.
    std::int64_t ownNewest = TreeScan::noTime;
    std::int64_t subtreeNewest = TreeScan::noTime;
    std::size_t problemsBelow = 0; // folders of its subtree, itself included, with a problem

    FolderRules::Patterns ignore; // its ignore file's patterns; none when it has none

    std::optional<std::size_t> pageHash; // hash of the page text on disk, when known
};

} // namespace brevlane
