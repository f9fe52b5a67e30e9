#include "core/watch/Inotify.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/inotify.h>

namespace brevlane {

namespace {

// Everything that can change a page of the folder or the folder's place in the tree. Content
// changes of files come as IN_MODIFY, metadata (and so dates and link targets) as IN_ATTRIB.
constexpr std::uint32_t watchedChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                         IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace

std::expected<Inotify, Failure> Inotify::open() {
    FileDescriptor fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!fd.valid()) return std::unexpected(failureFromErrno(errno, "inotify"));
    return Inotify(std::move(fd));
}

std::expected<int, Failure> Inotify::addWatch(const std::string& folder, int held) {
    // IN_ONLYDIR: a folder swapped for a file is refused. IN_EXCL_UNLINK: a file that is gone
    // from the folder reports nothing more.
    constexpr std::uint32_t flags = watchedChanges | IN_ONLYDIR | IN_EXCL_UNLINK;
    // A held folder is named by its descriptor's /proc link, which leads to that folder and no
    // other whatever was renamed or swapped for a link since it was opened. A path is taken
    // without following a link at its end.
    const int watch =
        held >= 0 ? ::inotify_add_watch(fd_.get(),
                                        ("/proc/self/fd/" + std::to_string(held)).c_str(), flags)
                  : ::inotify_add_watch(fd_.get(), folder.c_str(), flags | IN_DONT_FOLLOW);
    if (watch < 0) return std::unexpected(failureFromErrno(errno, folder));
    return watch;
}

void Inotify::removeWatch(int watch) {
    (void)::inotify_rm_watch(fd_.get(), watch);
}

std::vector<WatchEvent> Inotify::readEvents() {
    std::vector<WatchEvent> events;
    alignas(inotify_event) char buffer[64 * 1024];
    while (true) {
        const ssize_t got = ::read(fd_.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break; // EAGAIN: the queue is empty
        for (std::size_t at = 0; at + sizeof(inotify_event) <= static_cast<std::size_t>(got);) {
            inotify_event header;
            std::memcpy(&header, buffer + at, sizeof header);
            WatchEvent& event = events.emplace_back();
            event.watch = header.wd;
            event.mask = header.mask;
            event.cookie = header.cookie;
            // The name is padded with NULs up to its field's length.
            const char* name = buffer + at + sizeof(inotify_event);
            event.name.assign(name, ::strnlen(name, header.len));
            at += sizeof(inotify_event) + header.len;
        }
    }
    return events;
}

} // namespace brevlane
