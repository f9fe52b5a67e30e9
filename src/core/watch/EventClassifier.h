#pragma once

#include "core/platform/FileSystem.h"
#include "core/tree/TreeRules.h"
#include "core/watch/DirtyFolders.h"
#include "core/watch/FolderReader.h"
#include "core/watch/WatchEvent.h"
#include "core/watch/WatchTree.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace brevlane {

// Which notice means what: each notice becomes folders to list again and pages to build, a
// folder moved in the tree, or the end of watching. Notices of the session's own writes are
// told apart and dropped.
class EventClassifier {
public:
    // The names of the session's own files in every folder.
    struct OwnFiles {
        std::string page;    // the page, e.g. "index.html"
        std::string listing; // the JSON listing, empty when none is written
        std::string sums = {}; // SHA256SUMS, empty when none is written
    };

    EventClassifier(FileSystem& fs, WatchTree& tree, DirtyFolders& dirty,
                    const FolderReader& reader, const TreeRules& rules, OwnFiles own, bool trail,
                    const WatchTree::Forgetting& forgetting,
                    const WatchTree::TotalChanged& totalChanged);

    // The name of the session's SHA256SUMS in every folder, empty when none is written.
    void ownSums(std::string leaf) { own_.sums = std::move(leaf); }

    // Takes one notice in; true when it is a change that calls for an update.
    bool take(const WatchEvent& event);

    // Notices were lost: everything is to be listed again.
    bool overflowed() const { return overflow_; }
    // The start folder was removed, renamed or unmounted.
    bool startGone() const { return startGone_; }
    // A burst ends: halves of renames not met by now went out of the tree, and the listings
    // show it. The overflow is taken as handled.
    void endBurst();

    // The folder leaves the tree: a rename out of it is no longer followed.
    void forget(const WatchedFolder& folder);

private:
    // A folder moved inside the tree by a rename whose two halves met.
    bool moved(WatchedFolder& to, const WatchEvent& event);
    // Forgets a folder below the top so that its parent's next listing finds it new, to be
    // listed and watched afresh.
    void relistAsNew(WatchedFolder& folder);
    // Has every folder of the subtree that holds no watch listed and watched afresh.
    void rewatchUnwatched(WatchedFolder& top);
    // Has the page of every folder below `top` built again: each holds the path from the top.
    void trailChanged(WatchedFolder& top);

    FileSystem& fs_;
    WatchTree& tree_;
    DirtyFolders& dirty_;
    const FolderReader& reader_;
    const TreeRules& rules_;
    OwnFiles own_;
    bool trail_;
    const WatchTree::Forgetting& forgetting_;
    const WatchTree::TotalChanged& totalChanged_;

    struct MoveStart {
        WatchedFolder* from;
        std::string name;
    };
    std::unordered_map<std::uint32_t, MoveStart> pendingMoves_;
    std::unordered_set<std::uint32_t> ownRenames_;
    bool overflow_ = false;
    bool startGone_ = false;
};

} // namespace brevlane
