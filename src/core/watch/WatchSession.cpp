#include "core/watch/WatchSession.h"

#include "core/platform/FreeMemory.h"
#include "core/platform/TreeScope.h"
#include "core/watch/FolderOwn.h"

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
                  pages_.showsPath(), forgetting_, totalChanged_) {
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

void WatchSession::RunTap::beforeRead(const std::string& path) {
    auto watch = reader_.addWatch(path);
    const std::lock_guard lock(mutex);
    watches.insert_or_assign(path, watch);
}

void WatchSession::RunTap::folderRead(const Folder& folder) {
    Read read;
    FolderOwn own = folderOwnOf(folder.entries, reader_.ownFiles());
    read.ownBytes = own.bytes;
    read.ownNewest = own.newest;
    read.firstUnreadable = std::move(own.firstUnreadable);
    for (const Entry& entry : folder.entries)
        if (!entry.unreadable && entry.isRealFolder()) read.subfolders.push_back(entry.name);
    const std::lock_guard lock(mutex);
    folders.insert_or_assign(folder.path, std::move(read));
}

std::expected<RunOutcome, WatchFailure> WatchSession::adoptRun() {
    const TreeScope scope(fs_, tree_.pathOf(tree_.root()));
    const std::lock_guard lock(tap_.mutex);
    std::vector<WatchedFolder*> pending{&tree_.root()};
    while (!pending.empty()) {
        WatchedFolder& folder = *pending.back();
        pending.pop_back();
        const std::string path = tree_.pathOf(folder);
        const auto read = tap_.folders.find(path);
        if (read == tap_.folders.end()) {
            // Not read by the run (it could not be): read and watched here, with what is below.
            reader_.scan(folder);
            continue;
        }
        if (const auto watch = tap_.watches.find(path); watch != tap_.watches.end())
            reader_.takeWatch(folder, path, watch->second);
        // Its ignore file, which the run's listing leaves out.
        FolderEntries ignoreFile;
        if (auto present = fs_.readEntry(path, std::string(ignoreFileName)); present && *present)
            ignoreFile.push_back(std::move(**present));
        reader_.readIgnoreFile(folder, path, ignoreFile);
        folder.listed = true;
        folder.firstUnreadable = std::move(read->second.firstUnreadable);
        std::optional<Failure> problem;
        if (folder.firstUnreadable) problem = unreadableFailure(path, *folder.firstUnreadable);
        tree_.setOwn(folder, read->second.ownBytes, read->second.ownNewest, std::move(problem),
                     totalChanged_);
        for (const std::string& name : read->second.subfolders)
            pending.push_back(&tree_.addChild(folder, name));
        tap_.folders.erase(read);
    }
    tap_.folders.clear();
    tap_.watches.clear();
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
