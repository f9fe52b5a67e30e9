#pragma once

#include "core/platform/FileSystem.h"
#include "core/tree/TreeRules.h"
#include "core/watch/DirtyFolders.h"
#include "core/watch/FolderWatcher.h"
#include "core/watch/WatchTree.h"
#include "core/watch/WatchView.h"

#include <expected>
#include <string>
#include <unordered_map>
#include <vector>

namespace brevlane {

// Lists and watches the folders of the tree and keeps the tree's state as the listings find
// it: subfolders, own byte totals, ignore files. The entries of a folder listed during an
// update are kept until its page is built and let go then, so between updates nothing of a
// folder's listing stays in memory.
class FolderReader {
public:
    FolderReader(FileSystem& fs, FolderWatcher& watcher, WatchView& view, WatchTree& tree,
                 TreeRules& rules, DirtyFolders& dirty, const WatchTree::Forgetting& forgetting,
                 const WatchTree::TotalChanged& totalChanged);

    // The run's own files, which count in no folder's newest time.
    void setOwnFiles(std::vector<std::string> names) { ownFiles_ = std::move(names); }
    const std::vector<std::string>& ownFiles() const { return ownFiles_; }

    // Watches and lists `top` and every folder below it; each page waits to be built.
    void scan(WatchedFolder& top);
    // Lists the folder again and takes in what came and went; subfolders new to the tree go to
    // `added`, neither watched nor listed yet.
    void refresh(WatchedFolder& folder, std::vector<WatchedFolder*>& added);
    // Lists the folder again, and watches and lists the subfolders new to it.
    void relist(WatchedFolder& folder);

    // The folder's watch id, or the system's error number. Safe from the run's threads.
    std::expected<int, Failure> addWatch(const std::string& path);
    // The same for the folder `held` holds (from FileSystem::openFolder), or
    // the failure to open it.
    std::expected<int, Failure> watchHeld(const std::string& path,
                                          const std::expected<FileDescriptor, Failure>& held);
    // The same for the folder open as `fd`.
    std::expected<int, Failure> watchOpen(const std::string& path, int fd) {
        return watcher_.addWatch(path, fd);
    }
    // Takes the outcome of `addWatch` for the folder: a failure is told, the watch limit kept.
    void takeWatch(WatchedFolder& folder, const std::string& path,
                   const std::expected<int, Failure>& watch);
    // Reads the folder's ignore file (listed as `ignoreFile`, empty when there is none).
    void readIgnoreFile(WatchedFolder& folder, const std::string& path,
                        const FolderEntries& ignoreFile);

    // The folder's entries as a listing finds them: those at hand, else from a new listing.
    FolderEntries& entriesOf(WatchedFolder& folder);
    // The folder's entries are no longer needed at hand.
    void letGo(WatchedFolder& folder) { listings_.erase(&folder); }
    void letGoAll() { listings_.clear(); }

    // The folder's own totals and first problem from its entries.
    void setOwnTotals(WatchedFolder& folder, const FolderEntries& entries);
    // The rules in force in the folder, from the ignore files kept along its path.
    FolderRules rulesOf(const WatchedFolder& folder) const;

    bool limitReached() const { return limitReached_; }
    // Once an ignore file is seen, a folder's rules depend on its place.
    bool ignoreFilesSeen() const { return ignoreFilesSeen_; }

private:
    // Lists the subtree below `top` again under new rules; folders new to it go to `added`.
    void relistBelow(WatchedFolder& top, std::vector<WatchedFolder*>& added);

    FileSystem& fs_;
    FolderWatcher& watcher_;
    WatchView& view_;
    WatchTree& tree_;
    TreeRules& rules_;
    DirtyFolders& dirty_;
    const WatchTree::Forgetting& forgetting_;
    const WatchTree::TotalChanged& totalChanged_;
    std::unordered_map<const WatchedFolder*, FolderEntries> listings_;
    bool limitReached_ = false;
    bool ignoreFilesSeen_ = false;
    std::vector<std::string> ownFiles_;
};

} // namespace brevlane
