#include "core/watch/FolderReader.h"

#include "core/watch/FolderOwn.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <unordered_set>

namespace brevlane {

FolderReader::FolderReader(FileSystem& fs, FolderWatcher& watcher, WatchView& view, WatchTree& tree,
                           TreeRules& rules, DirtyFolders& dirty,
                           const WatchTree::Forgetting& forgetting,
                           const WatchTree::TotalChanged& totalChanged)
    : fs_(fs), watcher_(watcher), view_(view), tree_(tree), rules_(rules), dirty_(dirty),
      forgetting_(forgetting), totalChanged_(totalChanged) {}

std::expected<int, Failure> FolderReader::addWatch(const std::string& path) {
    // Held open from the tree's top, never through a link, so that the watch lands on the
    // folder listed next and on no other.
    return watchHeld(path, fs_.openFolder(path));
}

std::expected<int, Failure>
FolderReader::watchHeld(const std::string& path,
                        const std::expected<FileDescriptor, Failure>& held) {
    if (!held) {
        Failure failure = held.error();
        if (failure.kind == FailureKind::PathNotFound) failure.error = ENOENT;
        if (failure.error == 0) failure.error = EIO;
        return std::unexpected(std::move(failure));
    }
    return watcher_.addWatch(path, held->get());
}

void FolderReader::takeWatch(WatchedFolder& folder, const std::string& path,
                             const std::expected<int, Failure>& watch) {
    if (watch) {
        tree_.setWatch(folder, *watch);
    } else if (watch.error().error == ENOSPC) {
        // Listing goes on, to count the watches the tree needs.
        limitReached_ = true;
    } else if (watch.error().error != ENOENT && watch.error().error != ENOTDIR) {
        // Gone or no longer a folder: its parent's notice takes care of it.
        view_.folderUnwatched(path, watch.error().error);
    }
}

void FolderReader::readIgnoreFile(WatchedFolder& folder, const std::string& path,
                                  const FolderEntries& ignoreFile) {
    if (auto ignore = rules_.readFor(path, ignoreFile); !ignore) {
        view_.ignoreFileFailed(ignore.error());
    } else {
        folder.ignore = std::move(*ignore);
        folder.ignoreRead = true;
        if (folder.ignore) ignoreFilesSeen_ = true;
    }
}

void FolderReader::scan(WatchedFolder& top) {
    std::vector<WatchedFolder*> pending{&top};
    while (!pending.empty()) {
        WatchedFolder& folder = *pending.back();
        pending.pop_back();
        // The watch comes before the listing, so nothing that changes after the listing is
        // missed.
        if (!limitReached_) {
            const std::string path = tree_.pathOf(folder);
            takeWatch(folder, path, addWatch(path));
        }
        refresh(folder, pending);
    }
}

void FolderReader::relist(WatchedFolder& folder) {
    std::vector<WatchedFolder*> added;
    refresh(folder, added);
    for (WatchedFolder* child : added)
        scan(*child);
}

FolderEntries& FolderReader::entriesOf(WatchedFolder& folder) {
    if (const auto found = listings_.find(&folder); found != listings_.end()) return found->second;
    // Listed in full, as after a notice: what changed since the last listing is taken in.
    relist(folder);
    return listings_[&folder];
}

void FolderReader::setOwnTotals(WatchedFolder& folder, const FolderEntries& entries) {
    if (!folder.listed) return; // its problem is the listing's failure, and it holds nothing
    FolderOwn own = folderOwnOf(entries, ownFiles_);
    std::optional<Failure> problem;
    if (own.firstUnreadable)
        problem = unreadableFailure(tree_.pathOf(folder), *own.firstUnreadable);
    folder.firstUnreadable = std::move(own.firstUnreadable);
    tree_.setOwn(folder, own.bytes, own.newest, std::move(problem), totalChanged_);
}

FolderRules FolderReader::rulesOf(const WatchedFolder& folder) const {
    std::vector<TreeRules::Layer> files;
    std::string below;
    for (const WatchedFolder* at = &folder; at != nullptr; at = at->parent) {
        if (at->ignore) files.push_back({at->ignore, below});
        if (at->parent != nullptr) below.insert(0, at->name + "/");
    }
    std::ranges::reverse(files);
    return rules_.rulesWith(files, below);
}

void FolderReader::relistBelow(WatchedFolder& top, std::vector<WatchedFolder*>& added) {
    std::vector<WatchedFolder*> pending;
    const auto queueChildren = [&](WatchedFolder& folder, std::size_t firstNew) {
        for (auto& [name, child] : folder.children)
            if (std::find(added.begin() + static_cast<std::ptrdiff_t>(firstNew), added.end(),
                          child.get()) == added.end())
                pending.push_back(child.get());
    };
    queueChildren(top, 0);
    while (!pending.empty()) {
        WatchedFolder& folder = *pending.back();
        pending.pop_back();
        const std::size_t firstNew = added.size();
        refresh(folder, added);
        queueChildren(folder, firstNew);
    }
}

void FolderReader::refresh(WatchedFolder& folder, std::vector<WatchedFolder*>& added) {
    const std::string path = tree_.pathOf(folder);
    dirty_.rebuildPage(folder);
    // A listing kept from earlier in the update goes before the new one is read, so a huge
    // folder is never held twice (a rules change lists its subtree before the subfolders' own
    // notices do).
    if (const auto kept = listings_.find(&folder); kept != listings_.end())
        FolderEntries().swap(kept->second);
    auto entries = fs_.readFolder(path);
    bool rulesChanged = false;
    if (entries) {
        auto ignore = rules_.readFor(path, *entries);
        if (!ignore) {
            view_.ignoreFileFailed(ignore.error());
            // Listed without its rules, a folder could show what they keep private.
            if (!folder.ignoreRead) entries = std::unexpected(ignore.error());
        } else {
            rulesChanged = folder.ignoreRead && !samePatterns(folder.ignore, *ignore);
            folder.ignore = std::move(*ignore);
            folder.ignoreRead = true;
            if (folder.ignore) ignoreFilesSeen_ = true;
        }
        if (entries) rulesOf(folder).filter(*entries);
    }
    folder.listed = entries.has_value();
    FolderEntries& kept = listings_[&folder];
    if (!entries) {
        kept.clear();
        folder.firstUnreadable.reset();
        tree_.setOwn(folder, 0, TreeScan::noTime, entries.error(), totalChanged_);
    } else {
        kept = std::move(*entries);
        setOwnTotals(folder, kept);
    }

    std::unordered_set<std::string_view> present;
    for (const Entry& entry : kept) {
        if (!entry.isRealFolder()) continue;
        present.insert(entry.name);
        if (!folder.children.contains(entry.name))
            added.push_back(&tree_.addChild(folder, entry.name));
    }
    std::vector<std::string> gone;
    for (const auto& [name, child] : folder.children)
        if (!present.contains(name)) gone.push_back(name);
    for (const std::string& name : gone)
        tree_.removeChild(folder, name, forgetting_, totalChanged_);
    if (rulesChanged) relistBelow(folder, added);
}

} // namespace brevlane
