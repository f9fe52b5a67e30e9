#include "core/watch/EventClassifier.h"

#include <sys/inotify.h>
#include <vector>

namespace brevlane {

EventClassifier::EventClassifier(FileSystem& fs, WatchTree& tree, DirtyFolders& dirty,
                                 const FolderReader& reader, const TreeRules& rules, OwnFiles own,
                                 bool trail, const WatchTree::Forgetting& forgetting,
                                 const WatchTree::TotalChanged& totalChanged)
    : fs_(fs), tree_(tree), dirty_(dirty), reader_(reader), rules_(rules), own_(std::move(own)),
      trail_(trail), forgetting_(forgetting), totalChanged_(totalChanged) {}

void EventClassifier::endBurst() {
    pendingMoves_.clear();
    ownRenames_.clear();
    overflow_ = false;
}

void EventClassifier::forget(const WatchedFolder& folder) {
    std::erase_if(pendingMoves_, [&](const auto& move) { return move.second.from == &folder; });
}

void EventClassifier::relistAsNew(WatchedFolder& folder) {
    WatchedFolder& parent = *folder.parent;
    dirty_.relist(parent);
    tree_.removeChild(parent, std::string(folder.name), forgetting_, totalChanged_);
}

void EventClassifier::rewatchUnwatched(WatchedFolder& top) {
    // A folder that gave its watch to the same folder seen elsewhere is out of date where it
    // is; moved back into place it would stay unwatched.
    if (reader_.limitReached()) return; // watching it again would fail the same way
    std::vector<WatchedFolder*> unwatched;
    std::vector<WatchedFolder*> pending{&top};
    while (!pending.empty()) {
        WatchedFolder* folder = pending.back();
        pending.pop_back();
        if (folder->watch < 0) {
            unwatched.push_back(folder);
            continue;
        }
        for (auto& [name, child] : folder->children)
            pending.push_back(child.get());
    }
    for (WatchedFolder* folder : unwatched)
        relistAsNew(*folder);
}

void EventClassifier::trailChanged(WatchedFolder& top) {
    WatchTree::forEachBelow(top, [&](WatchedFolder& folder) { dirty_.rebuildPage(folder); });
}

bool EventClassifier::take(const WatchEvent& event) {
    if (event.mask & IN_Q_OVERFLOW) {
        overflow_ = true;
        return true;
    }
    WatchedFolder* folder = tree_.byWatch(event.watch);
    if (folder == nullptr) return false; // a watch already taken off
    if (event.mask & IN_IGNORED) {
        const bool top = tree_.isRoot(*folder);
        tree_.dropWatch(event.watch);
        if (top) startGone_ = true;
        return top;
    }
    if (event.name.empty()) {
        // About the folder itself. Its parent hears of a move or removal by name; only the top
        // folder has no parent in the tree.
        if (tree_.isRoot(*folder) && (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))) {
            startGone_ = true;
            return true;
        }
        // What was mounted here went, and its watches with it; its parent hears nothing. The
        // folder beneath is new to the tree.
        if (event.mask & IN_UNMOUNT) {
            relistAsNew(*folder);
            return true;
        }
        // New permissions may let a folder be read that could not be, or the reverse.
        if (event.mask & IN_ATTRIB) {
            dirty_.relist(*folder);
            return true;
        }
        return false;
    }
    if (fs_.isOwnTemporary(event.name)) {
        if (event.mask & IN_MOVED_FROM) ownRenames_.insert(event.cookie);
        return false;
    }
    if ((event.mask & IN_MOVED_TO) &&
        (event.name == own_.page || (!own_.listing.empty() && event.name == own_.listing) ||
         (!own_.sums.empty() && event.name == own_.sums)) &&
        ownRenames_.erase(event.cookie) > 0)
        return false;

    if (event.name == own_.page) folder->pageTouched = true;
    // Whatever changed, even one entry in place, the folder is listed again: its entries are
    // not kept, and its page and the totals above it are built from the new listing.
    dirty_.relist(*folder);
    if ((event.mask & IN_ATTRIB) && (event.mask & IN_ISDIR)) {
        // A subfolder that could not be read or watched may be now: it is taken in anew.
        const auto child = folder->children.find(event.name);
        if (child != folder->children.end() && (!child->second->listed || child->second->watch < 0))
            relistAsNew(*child->second);
        return true;
    }
    if (event.mask & IN_ISDIR) {
        if (event.mask & IN_MOVED_FROM) {
            pendingMoves_[event.cookie] = MoveStart{folder, event.name};
        } else if (event.mask & IN_MOVED_TO) {
            return moved(*folder, event);
        }
    }
    return true;
}

bool EventClassifier::moved(WatchedFolder& to, const WatchEvent& event) {
    // A folder renamed or moved inside the tree keeps its state and its watches.
    const auto move = pendingMoves_.find(event.cookie);
    if (move == pendingMoves_.end()) return true;
    const MoveStart from = move->second;
    pendingMoves_.erase(move);
    if (!tree_.moveChild(*from.from, from.name, to, event.name, forgetting_, totalChanged_)) {
        // The kept tree has the target inside the folder that moved, which no file system
        // allows: a folder left it unseen, into one not yet watched. That part is listed and
        // watched afresh, as after an overflow.
        relistAsNew(*from.from->children.at(from.name));
        return true;
    }
    const auto found = to.children.find(event.name);
    if (found == to.children.end()) return true;
    WatchedFolder& movedFolder = *found->second;
    // The server-script page holds its folder's own name.
    dirty_.rebuildPage(movedFolder);
    if (trail_) trailChanged(movedFolder);
    // Rules that depend on the place apply anew to all that moved.
    if (reader_.ignoreFilesSeen() || rules_.anchoredExcludes())
        WatchTree::forEachBelow(movedFolder, [&](WatchedFolder& below) { dirty_.relist(below); });
    // Last: a moved folder that lost its watch is forgotten here, to be found new.
    rewatchUnwatched(movedFolder);
    return true;
}

} // namespace brevlane
