#include "core/watch/RunTap.h"

#include "core/tree/FolderRules.h"
#include "core/watch/FolderOwn.h"

#include <optional>

namespace brevlane {

RunTap::RunTap(FileSystem& fs, FolderReader& reader, WatchTree& tree)
    : fs_(fs), reader_(reader), tree_(tree), rootPath_(tree.pathOf(tree.root())) {}

RunTap::~RunTap() {
    stopListening();
}

void RunTap::listen() {
    listening_ =
        fs_.callBeforeListing([this](const std::string& path, int fd) { opened(path, fd); });
}

void RunTap::stopListening() {
    if (listening_) fs_.callBeforeListing(nullptr);
    listening_ = false;
}

void RunTap::beforeRead(const std::string& path) {
    WatchedFolder* folder = nullptr;
    int parentFd = -1;
    std::string_view name;
    bool mayHold = false;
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
            name = std::string_view(path).substr(parentEnd, path.size() - 1 - parentEnd);
            folder = &tree_.addChild(*up->second.folder, std::string(name));
            parentFd = up->second.held.get();
        }
        if (listening_) {
            reading_[path].folder = folder; // watched once the run has it open
            return;
        }
        mayHold = held_ < heldLimit;
        if (mayHold) ++held_;
    }
    // The watch comes before the run's listing, so nothing that changes after it is missed; the
    // folder is reached from its parent's descriptor, never through a link.
    auto opened =
        parentFd >= 0 ? fs_.openFolderIn(parentFd, std::string(name), path) : fs_.openFolder(path);
    auto watch = reader_.watchHeld(path, opened);
    // Its ignore file, which the run's listing leaves out.
    auto ignoreFile =
        fs_.readEntryIn(opened ? opened->get() : -1, path, std::string(ignoreFileName));

    const std::lock_guard lock(mutex_);
    take(*folder, std::move(watch), std::move(ignoreFile));
    Reading& reading = reading_[path];
    reading.folder = folder;
    if (mayHold && opened && opened->valid())
        reading.held = std::move(*opened);
    else if (mayHold)
        --held_;
}

void RunTap::opened(const std::string& path, int fd) {
    WatchedFolder* folder = nullptr;
    {
        const std::lock_guard lock(mutex_);
        const auto found = reading_.find(path);
        if (found == reading_.end()) return; // not in the tree: read once the run has ended
        folder = found->second.folder;
    }
    auto watch = reader_.watchOpen(path, fd);
    auto ignoreFile = fs_.readEntryIn(fd, path, std::string(ignoreFileName));
    const std::lock_guard lock(mutex_);
    take(*folder, std::move(watch), std::move(ignoreFile));
}

void RunTap::take(WatchedFolder& folder, std::expected<int, Failure> watch,
                  std::expected<std::optional<Entry>, Failure> ignoreFile) {
    if (watch)
        tree_.setWatch(folder, *watch);
    else
        left_.failedWatches.emplace_back(&folder, std::move(watch.error()));
    if (ignoreFile && *ignoreFile)
        left_.ignoreFiles.emplace_back(&folder, std::move(**ignoreFile));
    else
        folder.ignoreRead = true; // none: no patterns of its own
}

void RunTap::folderRead(const Folder& read) {
    FolderOwn own = folderOwnOf(read.entries, reader_.ownFiles());
    std::optional<Failure> problem;
    if (own.firstUnreadable) problem = unreadableFailure(read.path, *own.firstUnreadable);
    FileDescriptor held; // closed once the lock is let go
    const std::lock_guard lock(mutex_);
    const auto found = reading_.find(read.path);
    if (found == reading_.end()) return;
    WatchedFolder& folder = *found->second.folder;
    held = std::move(found->second.held);
    if (held.valid()) --held_;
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
    held_ = 0;
    return std::exchange(left_, Left{});
}

} // namespace brevlane
