#pragma once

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

// Builds the pages that wait and writes those that changed, as a full run writes them. A page
// lists itself, so writing it changes its own size cell and the totals above it: each page is
// built again in memory with its own new size until it no longer changes, and is then written
// once (its date cell takes the day it is written). Pages are written from the deepest folder
// up, so a parent is built with its subfolders' final totals.
class PageRefresh {
public:
    using StopAsked = std::function<bool()>;

    PageRefresh(FileSystem& fs, WatchView& view, const Clock& clock, WatchTree& tree,
                DirtyFolders& dirty, FolderReader& reader, const PageSettings& page,
                const RunSettings& run, PublishOptions publish);

    // Writes every page that waits; false when a stop was asked for (the page in hand was
    // finished first).
    bool writePages(const StopAsked& stopAsked);

    // Whether the pages written are told to the view, one by one.
    void tellPages(bool telling) { telling_ = telling; }

    const std::string& pageLeaf() const { return leaf_; }
    // The JSON listing's name; empty when none is written.
    std::string listingLeaf() const { return publish_.json ? jsonLeaf_ : std::string(); }
    // Whether pages hold the path from the top.
    bool showsTrail() const { return trail_; }
    // Whether a folder's subtree total shows in its parent's page or listing.
    bool showsTotals() const { return (static_ || publish_.json) && page_.cFileSize; }

private:
    void writePage(WatchedFolder& folder);
    std::expected<std::string, Failure> pageText(WatchedFolder& folder, const std::string& path,
                                                 const FolderEntries& entries);
    SubfolderSize subfolderSize(WatchedFolder& folder, const std::string& path);
    // Brings the folder's JSON listing to what a run writes; the page lists it like any file.
    void writeListing(WatchedFolder& folder);
    // Puts `entry` into the folder's listing in place of the entry of that name; true when the
    // folder's page may change with it.
    bool notePageEntry(WatchedFolder& folder, FolderEntries& entries, const Entry& entry);
    // A file written into `folder` changed its modification time, which its parent's listing
    // shows: the parent's page is built again when that shows in it.
    void noteWrittenInto(WatchedFolder& folder);
    std::int64_t nowSeconds() const;

    FileSystem& fs_;
    WatchView& view_;
    const Clock& clock_;
    WatchTree& tree_;
    DirtyFolders& dirty_;
    FolderReader& reader_;
    const PageSettings& page_;
    std::string base_;
    std::string kind_;
    bool static_;
    std::string leaf_;
    PublishOptions publish_;
    std::string jsonLeaf_;
    bool trail_; // pages hold the path from the top
    bool times_; // date cells hold the time to the minute
    bool telling_ = false;
    std::int64_t fileClockOffset_ = 0; // file system's dates less the clock, at the last write
};

} // namespace brevlane
