#pragma once

#include "core/platform/FileDescriptor.h"
#include "core/watch/FolderWatcher.h"
#include "core/watch/WatchEvent.h"

#include <expected>
#include <vector>

namespace brevlane {

// One inotify instance of this process: the folders it watches and the notices it queues.
class Inotify final : public FolderWatcher {
public:
    // A new instance, or the system's error number (EMFILE when too many instances exist).
    static std::expected<Inotify, Failure> open();

    std::expected<int, Failure> addWatch(const std::string& folder, int held) override;
    void removeWatch(int watch) override;

    // The descriptor to wait on: readable while notices are queued.
    int fd() const { return fd_.get(); }

    // Every notice queued now, oldest first; empty when none is (the call never waits). A queue
    // that overflowed yields a notice with IN_Q_OVERFLOW and watch -1.
    std::vector<WatchEvent> readEvents();

private:
    explicit Inotify(FileDescriptor fd) : fd_(std::move(fd)) {}
    FileDescriptor fd_;
};

} // namespace brevlane
