#include "core/watch/RunTap.h"

#include "core/tree/TreeRules.h"
#include "core/watch/FolderOwn.h"

#include <algorithm>
#include <optional>

namespace brevlane {

RunTap::RunTap(FileSystem& fs, FolderReader& reader, WatchTree& tree)
    : fs_(fs), reader_(reader), tree_(tree), rootPath_(tree.pathOf(tree.root())) {}

RunTap::~RunTap() {
    stopListening();
}

void RunTap::listen() {
    listening_ = fs_.observeListings(this);
}

void RunTap::stopListening() {
    if (listening_) fs_.observeListings(nullptr);
    listening_ = false;
}

void RunTap::beforeRead(const std::string& path) {
    WatchedFolder* folder = nullptr;
    {
        const std::lock_guard lock(mutex_);
        if (path == rootPath_) {
            folder = &tree_.root();
        } else {
            // The run reads a folder only after its parent, which is read whole only after this
            // folder: the parent is still here.
            const std::size_t parentEnd = path.rfind('/', path.size() - 2) + 1;
            const auto up = reading_.find(std::string_view(path).substr(0, parentEnd));
            // Not known here: left unlisted, the session reads it once the run has ended.
            if (up == reading_.end()) return;
            folder =
                &tree_.addChild(*up->second, path.substr(parentEnd, path.size() - 1 - parentEnd));
        }
        reading_[path] = folder;
        if (listening_) return; // watched once the run has it open
    }
    // The watch comes before the run's listing, so nothing that changes after it is missed.
    auto held = fs_.openFolder(path);
    auto watch = reader_.watchHeld(path, held);
    // Its ignore file, which the run's listing leaves out.
    auto ignoreFile = fs_.readEntryIn(held ? held->get() : -1, path, std::string(ignoreFileName));
    const std::lock_guard lock(mutex_);
    takeWatch(*folder, std::move(watch));
    takeIgnoreFile(*folder, ignoreFile);
}

WatchedFolder* RunTap::readingAt(const std::string& path) const {
    const auto found = reading_.find(path);
    return found == reading_.end() ? nullptr : found->second;
}

void RunTap::opened(const std::string& path, int fd) {
    WatchedFolder* folder = nullptr;
    {
        const std::lock_guard lock(mutex_);
        folder = readingAt(path);
        if (folder == nullptr) return; // not in the tree: read once the run has ended
    }
    auto watch = reader_.watchOpen(path, fd);
    const std::lock_guard lock(mutex_);
    takeWatch(*folder, std::move(watch));
}

void RunTap::listed(const std::string& path, const FolderEntries& entries) {
    const auto ignoreFile = std::ranges::find(entries, ignoreFileName, &Entry::name);
    const std::lock_guard lock(mutex_);
    if (WatchedFolder* folder = readingAt(path))
        takeIgnoreFile(*folder, ignoreFile == entries.end() ? std::nullopt
                                                            : std::optional<Entry>(*ignoreFile));
}

void RunTap::takeWatch(WatchedFolder& folder, std::expected<int, Failure> watch) {
    if (watch)
        tree_.setWatch(folder, *watch);
    else
        left_.failedWatches.emplace_back(&folder, std::move(watch.error()));
}

void RunTap::takeIgnoreFile(WatchedFolder& folder,
                            const std::expected<std::optional<Entry>, Failure>& ignoreFile) {
    if (ignoreFile && *ignoreFile)
        left_.ignoreFiles.emplace_back(&folder, **ignoreFile);
    else
        folder.ignoreRead = true; // none: no patterns of its own
}

void RunTap::folderRead(const Folder& read) {
    FolderOwn own = folderOwnOf(read.entries, reader_.ownFiles());
    std::optional<Failure> problem;
    if (own.firstUnreadable) problem = unreadableFailure(read.path, *own.firstUnreadable);
    const std::lock_guard lock(mutex_);
    const auto found = reading_.find(read.path);
    if (found == reading_.end()) return;
    WatchedFolder& folder = *found->second;
    reading_.erase(found);
    folder.listed = true;
    folder.firstUnreadable = std::move(own.firstUnreadable);
    tree_.setOwn(folder, own.bytes, own.newest, std::move(problem), noPage_);
    // A subfolder the run listed but did not reach waits, unlisted, for the session.
    for (const Entry& entry : read.entries)
        if (!entry.unreadable && entry.isRealFolder() && !folder.children.contains(entry.name))
            tree_.addChild(folder, entry.name);
}

RunTap::Left RunTap::takeLeft() {
    stopListening();
    const std::lock_guard lock(mutex_);
    reading_.clear();
    return std::exchange(left_, Left{});
}

} // namespace brevlane
