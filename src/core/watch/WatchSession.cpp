#include "core/watch/WatchSession.h"

#include "core/platform/FreeMemory.h"

#include <sys/stat.h>

namespace brevlane {

WatchSession::WatchSession(FileSystem& fs, FolderWatcher& watcher, const Clock& clock,
                           WatchView& view, const PageSettings& page, const RunSettings& run,
                           std::string start, PublishOptions publish)
    : fs_(fs), watcher_(watcher), rules_(fs, run.rules, start), tree_(std::move(start)),
      forgetting_([this](WatchedFolder& folder) { forget(folder); }),
      totalChanged_([this](WatchedFolder& folder) { totalChanged(folder); }), dirty_(tree_),
      reader_(fs, watcher, view, tree_, rules_, dirty_, forgetting_, totalChanged_),
      pages_(fs, view, clock, tree_, dirty_, reader_, page, run, publish),
      classifier_(fs, tree_, dirty_, reader_, rules_,
                  EventClassifier::OwnFiles{pages_.pageLeaf(), pages_.listingLeaf()},
                  pages_.showsPath(), forgetting_, totalChanged_),
      tap_(fs, reader_, tree_) {
    reader_.setOwnFiles(pages_.ownFiles());
}

void WatchSession::forget(WatchedFolder& folder) {
    dirty_.forget(folder);
    classifier_.forget(folder);
    reader_.letGo(folder);
    if (folder.watch >= 0) watcher_.removeWatch(folder.watch);
}

void WatchSession::totalChanged(WatchedFolder& folder) {
    // A folder's total and newest time show only in its parent's cells, on a static page or a
    // listing.
    if ((pages_.showsTotals() || pages_.showsFolderTimes()) && folder.parent != nullptr)
        dirty_.rebuildPage(*folder.parent);
}

std::expected<RunOutcome, WatchFailure> WatchSession::failure(WatchFailure::Kind kind) const {
    return std::unexpected(WatchFailure{kind, tree_.watchCount(), tree_.folderCount()});
}

std::expected<RunOutcome, WatchFailure> WatchSession::start(const StopAsked& stopAsked) {
    const TreeScope scope(fs_, tree_.pathOf(tree_.root()));
    // Whatever a first run that did not end well told the tap is read again from the disk.
    tap_.takeLeft();
    std::vector<std::string> heard;
    for (const auto& [name, child] : tree_.root().children)
        heard.push_back(name);
    for (const std::string& name : heard)
        tree_.removeChild(tree_.root(), name, forgetting_, totalChanged_);
    reader_.scan(tree_.root());
    if (reader_.limitReached()) {
        reader_.letGoAll();
        return failure(WatchFailure::Kind::WatchLimit);
    }
    pages_.tellPages(false);
    const bool done = pages_.writePages(stopAsked);
    pages_.tellPages(true);
    reader_.letGoAll();
    returnFreeMemory(); // between updates only the tree's state is held
    return done ? RunOutcome::Done : RunOutcome::Cancelled;
}

std::expected<RunOutcome, WatchFailure> WatchSession::adoptRun() {
    const TreeScope scope(fs_, tree_.pathOf(tree_.root()));
    RunTap::Left left = tap_.takeLeft();
    for (auto& [folder, failure] : left.failedWatches)
        reader_.takeWatch(*folder, tree_.pathOf(*folder), std::unexpected(std::move(failure)));
    for (auto& [folder, ignoreFile] : left.ignoreFiles)
        reader_.readIgnoreFile(*folder, tree_.pathOf(*folder),
                               FolderEntries{std::move(ignoreFile)});
    // What the run could not read is read and watched here, with what is below it.
    std::vector<WatchedFolder*> unread;
    tree_.forEach([&](WatchedFolder& folder) {
        if (!folder.listed) unread.push_back(&folder);
    });
    for (WatchedFolder* folder : unread)
        reader_.scan(*folder);
    // The run wrote every page as it stands; a page read again here has none to write.
    dirty_.clearPages();
    reader_.letGoAll();
    pages_.tellPages(true);
    returnFreeMemory(); // what the run held: between updates only the tree's state is held
    if (reader_.limitReached()) return failure(WatchFailure::Kind::WatchLimit);
    return RunOutcome::Done;
}

bool WatchSession::startRemoved() {
    // Held open, a removed folder lives on without a name and tells nothing of its removal:
    // its link count says it.
    auto held = fs_.openFolder(tree_.pathOf(tree_.root()));
    if (!held) return held.error().kind == FailureKind::PathNotFound;
    struct stat status {};
    return held->valid() && ::fstat(held->get(), &status) == 0 && status.st_nlink == 0;
}

std::expected<RunOutcome, WatchFailure> WatchSession::update(const StopAsked& stopAsked) {
    const TreeScope scope(fs_, tree_.pathOf(tree_.root()));
    const bool overflow = classifier_.overflowed();
    classifier_.endBurst();
    if (classifier_.startGone() || startRemoved())
        return failure(WatchFailure::Kind::StartFolderGone);
    if (overflow) {
        // Notices were lost: list everything again, as a full run would. A folder moved
        // meanwhile is watched under its new place, by the watch it had (see setWatch).
        tree_.forEach([&](WatchedFolder& folder) {
            dirty_.relist(folder);
            folder.pageTouched = true;
        });
    }
    // Parents first, so a subfolder that went is forgotten before it would be listed.
    for (WatchedFolder* folder : dirty_.listingsInOrder()) {
        if (!dirty_.takeListing(*folder)) continue; // forgotten meanwhile
        reader_.relist(*folder);
    }
    // What was listed is written before watching ends at the watch limit: the pages stay as a
    // full run finds them, as far as the listings go.
    const bool done = pages_.writePages(stopAsked);
    reader_.letGoAll();
    returnFreeMemory();
    if (reader_.limitReached()) return failure(WatchFailure::Kind::WatchLimit);
    return done ? RunOutcome::Done : RunOutcome::Cancelled;
}

} // namespace brevlane
