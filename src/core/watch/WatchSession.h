#pragma once

#include "core/generate/ScanObserver.h"
#include "core/generate/StaticPage.h"
#include "core/platform/Clock.h"
#include "core/platform/FileSystem.h"
#include "core/rules/TreeRules.h"
#include "core/settings/PageSettings.h"
#include "core/settings/PublishOptions.h"
#include "core/settings/RunSettings.h"
#include "core/watch/FolderWatcher.h"
#include "core/watch/WatchEvent.h"
#include "core/watch/WatchTree.h"
#include "core/watch/WatchView.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace brevlane {

// Why watching cannot go on.
struct WatchFailure {
    enum class Kind {
        StartFolderGone, // the tree's top folder was removed, renamed or unmounted
        WatchLimit,      // the system's limit of watches was reached
    };
    Kind kind = Kind::StartFolderGone;
    std::size_t watches = 0; // watches held when the limit was reached
    std::size_t folders = 0; // folders of the tree: the watches it needs
};

enum class UpdateResult {
    Done,    // every page that changed was written
    Stopped, // a stop was asked for; the page in hand was finished first
};

// Keeps the pages of one tree equal to what a full run would write, writing only the pages
// that a change touches. It keeps a watch and the last listing of every folder, with byte
// totals, so a change in a folder lists that folder only and the size cells of the pages
// above it are rebuilt from what is kept.
//
// Its own pages are no changes: notices about its temporary files and the renames that put
// them in place are dropped. A page lists itself, so writing it changes its own size cell and
// the totals above it; each page is built again in memory with its own new size until it no
// longer changes, and is then written once (its date cell takes the day it is written). Pages
// are written from the deepest folder up, so a parent is built with its subfolders' final
// totals. After a burst, a full run over the tree finds every page as it would write it.
class WatchSession {
public:
    using StopAsked = std::function<bool()>;

    // `start` is the tree's top folder, a path ending with "/".
    WatchSession(FileSystem& fs, FolderWatcher& watcher, const Clock& clock, WatchView& view,
                 const PageSettings& page, const RunSettings& run, std::string start,
                 PublishOptions publish = {});

    // Watches and lists the whole tree, then brings every page to what a full run writes,
    // without telling of each page.
    std::expected<UpdateResult, WatchFailure> start(const StopAsked& stopAsked);

    // Hears a first run's reading of the tree, for `adoptRun`: each folder is watched before
    // the run reads it, and kept as the run leaves it.
    ScanObserver& runObserver() { return tap_; }

    // In place of `start`, after a static run told `runObserver` what it read and wrote every
    // page: takes the tree as that run left it, reading again only folders the run could not
    // read, and writes nothing.
    std::expected<UpdateResult, WatchFailure> adoptRun();

    // Takes one notice in; true when it is a change that calls for an update.
    bool take(const WatchEvent& event);

    // Lists the folders that changed and writes the pages that changed with them.
    std::expected<UpdateResult, WatchFailure> update(const StopAsked& stopAsked);

    std::size_t folderCount() const { return tree_.folderCount(); }
    const WatchTree& tree() const { return tree_; }

private:
    void scan(WatchedFolder& top);
    // The folder's watch id, or the system's error number.
    std::expected<int, int> addWatch(const std::string& path);
    void refresh(WatchedFolder& folder, std::vector<WatchedFolder*>& added);
    // Lists the subtree below `top` again under new rules; folders new to it go to `added`.
    void relistBelow(WatchedFolder& top, std::vector<WatchedFolder*>& added);
    // The rules in force in the folder, from the ignore files kept along its path.
    FolderRules rulesOf(const WatchedFolder& folder) const;
    // Reads the named entries of the folder again, or the whole folder when one came or went.
    void refreshEntries(WatchedFolder& folder, const std::set<std::string>& names);
    std::expected<UpdateResult, WatchFailure> writePages(const StopAsked& stopAsked);
    void writePage(WatchedFolder& folder);
    std::expected<std::string, Failure> pageText(WatchedFolder& folder, const std::string& path);
    SubfolderSize subfolderSize(WatchedFolder& folder, const std::string& path);
    // Brings the folder's JSON listing to what a run writes; the page lists it like any file.
    void writeListing(WatchedFolder& folder);
    // Has the page of every folder below `top` built again: each holds the path from the top.
    void trailChanged(WatchedFolder& top);
    // Puts `entry` into the folder's listing in place of the entry of that name; true when the
    // folder's page may change with it.
    bool notePageEntry(WatchedFolder& folder, const Entry& entry);
    void setOwnTotals(WatchedFolder& folder, const std::string& path);
    bool isOwnTemporary(const std::string& name) const;
    void forget(WatchedFolder& folder);
    // Forgets a folder below the top so that its parent's next listing finds it new, to be
    // listed and watched afresh.
    void relistAsNew(WatchedFolder& folder);
    // Has every folder of the subtree that holds no watch listed and watched afresh.
    void rewatchUnwatched(WatchedFolder& top);
    void totalChanged(WatchedFolder& folder);
    std::int64_t nowSeconds() const;

    // What a first run read, by folder path; its calls come from the run's threads.
    class RunTap final : public ScanObserver {
    public:
        explicit RunTap(WatchSession& session) : session_(session) {}
        void beforeRead(const std::string& path) override;
        void folderRead(const Folder& folder) override;

        std::mutex mutex;
        std::map<std::string, std::expected<int, int>> watches;
        std::map<std::string, FolderEntries> folders;

    private:
        WatchSession& session_;
    };

    FileSystem& fs_;
    FolderWatcher& watcher_;
    const Clock& clock_;
    WatchView& view_;
    const PageSettings& page_;
    std::string base_;
    std::string kind_;
    bool static_;
    std::string leaf_;
    TreeRules rules_;
    bool ignoreFilesSeen_ = false; // once one is, a folder's rules depend on its place
    PublishOptions publish_;
    std::string jsonLeaf_;
    bool trail_; // pages hold the path from the top
    bool times_; // date cells hold the time to the minute
    WatchTree tree_;
    WatchTree::Forgetting forgetting_;
    WatchTree::TotalChanged totalChanged_;

    std::unordered_set<WatchedFolder*> listingDirty_;                        // to be listed again
    std::unordered_map<WatchedFolder*, std::set<std::string>> entriesDirty_; // entries to read
    std::unordered_set<WatchedFolder*> pageDirty_;
    struct MoveStart {
        WatchedFolder* from;
        std::string name;
    };
    std::unordered_map<std::uint32_t, MoveStart> pendingMoves_;
    std::unordered_set<std::uint32_t> ownRenames_;
    bool overflow_ = false;
    bool startGone_ = false;
    bool limitReached_ = false;
    bool telling_ = false;             // whether rewritten pages are told to the view
    std::int64_t fileClockOffset_ = 0; // file system's dates less the clock, at the last write
    RunTap tap_{*this};
};

} // namespace brevlane
