#pragma once

#include "core/platform/Clock.h"
#include "core/platform/FileSystem.h"
#include "core/run/RunEvents.h"
#include "core/settings/PageSettings.h"
#include "core/settings/PublishOptions.h"
#include "core/settings/RunSettings.h"
#include "core/tree/ScanObserver.h"
#include "core/tree/TreeRules.h"
#include "core/watch/DirtyFolders.h"
#include "core/watch/EventClassifier.h"
#include "core/watch/FolderReader.h"
#include "core/watch/FolderWatcher.h"
#include "core/watch/PageRefresh.h"
#include "core/watch/RunTap.h"
#include "core/watch/WatchEvent.h"
#include "core/watch/WatchTree.h"
#include "core/watch/WatchView.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// Keeps the pages of one tree equal to what a full run would write, writing only the pages
// that a change touches. It keeps a watch and the byte totals of every folder, so a change in
// a folder lists that folder only, and the size cells of the pages above it are rebuilt from
// the kept totals. It owns the parts that do the work: the tree (WatchTree), what notices mean
// (EventClassifier), what waits (DirtyFolders), listing and watching (FolderReader) and the
// pages (PageRefresh). After a burst, a full run over the tree finds every page as it would
// write it.
class WatchSession {
public:
    using StopAsked = std::function<bool()>;

    // `start` is the tree's top folder, a path ending with "/".
    WatchSession(FileSystem& fs, FolderWatcher& watcher, const Clock& clock, WatchView& view,
                 const PageSettings& page, const RunSettings& run, std::string start,
                 PublishOptions publish = {});

    // Watches and lists the whole tree, then brings every page to what a full run writes,
    // without telling of each page.
    std::expected<RunOutcome, WatchFailure> start(const StopAsked& stopAsked);

    // Hears a first run's reading of the tree, for `adoptRun`: each folder is watched before
    // the run reads it, and takes its place, totals and subfolders in the tree as the run
    // leaves it.
    ScanObserver& runObserver() {
        tap_.listen();
        return tap_;
    }

    // In place of `start`, after a static run told `runObserver` what it read and wrote every
    // page: takes the tree as that run left it, reading again only folders the run could not
    // read, and writes nothing.
    std::expected<RunOutcome, WatchFailure> adoptRun();

    // Takes one notice in; true when it is a change that calls for an update.
    bool take(const WatchEvent& event) { return classifier_.take(event); }

    // Lists the folders that changed and writes the pages that changed with them: `Done`, or
    // `Cancelled` when a stop was asked for (the page in hand was finished first).
    std::expected<RunOutcome, WatchFailure> update(const StopAsked& stopAsked);

    // Digests for SHA256SUMS come from `hashing` (none by default); call before `start` or
    // `adoptRun`.
    void hashWith(FolderHashing* hashing) {
        pages_.hashWith(hashing);
        classifier_.ownSums(pages_.sumsLeaf());
    }

    std::size_t folderCount() const { return tree_.folderCount(); }
    const WatchTree& tree() const { return tree_; }

private:
    void forget(WatchedFolder& folder);
    // Whether the start folder was removed, though still held open.
    bool startRemoved();
    void totalChanged(WatchedFolder& folder);
    std::expected<RunOutcome, WatchFailure> failure(WatchFailure::Kind kind) const;

    FileSystem& fs_;
    FolderWatcher& watcher_;
    TreeRules rules_;
    WatchTree tree_;
    WatchTree::Forgetting forgetting_;
    WatchTree::TotalChanged totalChanged_;
    DirtyFolders dirty_;
    FolderReader reader_;
    PageRefresh pages_;
    EventClassifier classifier_;
    RunTap tap_;
};

} // namespace brevlane
