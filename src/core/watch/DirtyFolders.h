#pragma once

#include "core/watch/WatchTree.h"
#include "core/watch/WatchedFolder.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace brevlane {

// What a burst of changes left to do: folders to list again and pages to build. An entry
// changed in place needs no listing of its own: the page it shows in lists its folder anew.
// Each is handed out in tree order (by depth, then in the order a walk of the tree meets them,
// subfolders in listing order), so the same changes do the same work in the same order on
// every run, whatever the folders' addresses.
class DirtyFolders {
public:
    enum class Depth { ShallowFirst, DeepFirst };

    explicit DirtyFolders(const WatchTree& tree) : tree_(tree) {}

    // The folder is to be listed again: entries came or went, or its ignore file changed.
    void relist(WatchedFolder& folder) { listings_.insert(&folder); }
    void rebuildPage(WatchedFolder& folder) { pages_.insert(&folder); }

    bool pageWaiting(WatchedFolder& folder) const { return pages_.contains(&folder); }
    bool pagesWaiting() const { return !pages_.empty(); }

    // The folders to list again, in tree order, shallow first; they stay waiting until taken.
    std::vector<WatchedFolder*> listingsInOrder() const;
    // Takes the folder off those to list again; false when it was not waiting (forgotten
    // meanwhile).
    bool takeListing(WatchedFolder& folder) { return listings_.erase(&folder) > 0; }
    // The folders whose pages wait, in tree order; they stay waiting until `take`n.
    std::vector<WatchedFolder*> pagesInOrder(Depth depth) const;
    // Takes the folder's page off the waiting ones; false when it was not waiting (forgotten
    // or built meanwhile).
    bool takePage(WatchedFolder& folder) { return pages_.erase(&folder) > 0; }

    // The pages stand as they are to be (a run has just written them).
    void clearPages() { pages_.clear(); }

    // The folder leaves the tree: nothing of it is left to do.
    void forget(WatchedFolder& folder);

private:
    std::vector<WatchedFolder*> inTreeOrder(std::vector<WatchedFolder*> folders, Depth depth) const;

    const WatchTree& tree_;
    std::unordered_set<WatchedFolder*> listings_;
    std::unordered_set<WatchedFolder*> pages_;
};

} // namespace brevlane
