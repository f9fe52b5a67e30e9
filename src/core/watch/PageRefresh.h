#pragma once

#include "core/pages/FolderFiles.h"
#include "core/pages/StaticPage.h"
#include "core/platform/Clock.h"
#include "core/platform/FileSystem.h"
#include "core/settings/PageSettings.h"
#include "core/settings/PublishOptions.h"
#include "core/settings/RunSettings.h"
#include "core/watch/DirtyFolders.h"
#include "core/watch/FolderReader.h"
#include "core/watch/WatchTree.h"
#include "core/watch/WatchView.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <string>

namespace brevlane {

// Builds the pages that wait and writes those that changed, as a full run writes them, through
// the run's own page path (`buildFolderFiles`): a page settles on its own size in memory and
// is then written once (its date cell takes the day it is written). Pages are written from the
// deepest folder up, so a parent is built with its subfolders' final totals; what the file
// system then lists of a written file (its own date) is noted, and the page built again where
// that shows.
class PageRefresh {
public:
    using StopAsked = std::function<bool()>;

    PageRefresh(FileSystem& fs, WatchView& view, const Clock& clock, WatchTree& tree,
                DirtyFolders& dirty, FolderReader& reader, const PageSettings& page,
                const RunSettings& run, PublishOptions publish);

    // Writes every page that waits; false when a stop was asked for (the page in hand was
    // finished first).
    bool writePages(const StopAsked& stopAsked);

    // Digests for SHA256SUMS come from `hashing`, which keeps them by file stamp across
    // updates: an update hashes only the files whose stamp changed (none by default).
    void hashWith(FolderHashing* hashing) { hashing_ = hashing; }
    // The checksums file's name; empty when none is written.
    std::string sumsLeaf() const {
        return plan_.publish.checksums && hashing_ != nullptr ? plan_.sumsLeaf : std::string();
    }

    // Whether the pages written are told to the view, one by one.
    void tellPages(bool telling) { telling_ = telling; }

    const std::string& pageLeaf() const { return plan_.leaf; }
    // The JSON listing's name; empty when none is written.
    std::string listingLeaf() const { return plan_.publish.json ? plan_.jsonLeaf : std::string(); }
    // Whether pages or listings hold the path from the top (the trail, a listing's "folder"):
    // then a folder moved changes every page below it.
    bool showsPath() const { return trail_ || plan_.publish.json; }
    // Whether a folder's subtree total shows in its parent's page or listing.
    // Whether a folder's newest time shows in its parent's page or listing.
    bool showsFolderTimes() const {
        return plan_.publish.json || (!plan_.scripts && plan_.page.cDateFileCreated &&
                                      plan_.publish.date == DateShown::Modified);
    }
    std::vector<std::string> ownFiles() const { return plan_.ownFiles(); }
    bool showsTotals() const {
        return (!plan_.scripts || plan_.publish.json) && plan_.page.cFileSize;
    }

private:
    // Brings the folder's page and listing to what a run writes.
    void writeFolder(WatchedFolder& folder);
    // Writes one file the folder's build gave; false when it failed (and was told).
    bool writeFile(WatchedFolder& folder, const std::string& path, const std::string& leaf,
                   const std::string& text, ReplaceMode mode);
    // What the listing shows of a file just written (or kept) into the folder.
    void noteWritten(WatchedFolder& folder, const std::string& path, const std::string& leaf,
                     bool rewritten, bool listed);
    SubfolderSize subfolderSize(WatchedFolder& folder, const std::string& path);
    // Puts `entry` into the folder's listing in place of the entry of that name; true when the
    // folder's page may change with it.
    bool notePageEntry(WatchedFolder& folder, FolderEntries& entries, const Entry& entry);
    std::int64_t nowSeconds() const;

    FileSystem& fs_;
    WatchView& view_;
    const Clock& clock_;
    WatchTree& tree_;
    DirtyFolders& dirty_;
    FolderReader& reader_;
    PagePlan plan_;
    bool trail_; // pages hold the path from the top
    bool telling_ = false;
    FolderHashing* hashing_ = nullptr;
    std::int64_t fileClockOffset_ = 0; // file system's dates less the clock, at the last write
};

} // namespace brevlane
