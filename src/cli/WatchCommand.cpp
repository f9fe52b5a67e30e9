#include "WatchCommand.h"

#include "CliWatchView.h"
#include "watch/Inotify.h"
#include "watch/SettleTimer.h"
#include "watch/WatchSession.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <sys/signalfd.h>

namespace brevlane {

namespace {

constexpr int exitStopped = 0;
constexpr int exitFailed = 1;

// SIGINT and SIGTERM as a descriptor, so a stop is noticed between two pages and never
// interrupts one.
FileDescriptor stopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    if (::sigprocmask(SIG_BLOCK, &signals, nullptr) != 0) return FileDescriptor();
    return FileDescriptor(::signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC));
}

bool readable(int fd) {
    pollfd waiting{fd, POLLIN, 0};
    return ::poll(&waiting, 1, 0) == 1 && (waiting.revents & POLLIN);
}

std::string systemWatchLimit() {
    std::ifstream in("/proc/sys/fs/inotify/max_user_watches");
    std::string value;
    in >> value;
    return value;
}

int reportFailure(const WatchFailure& failure, const std::string& folder) {
    if (failure.kind == WatchFailure::Kind::StartFolderGone) {
        std::fprintf(stderr, "brevlane-cli: %s was removed or renamed; watching stopped\n",
                     folder.c_str());
        return exitFailed;
    }
    const std::string limit = systemWatchLimit();
    std::fprintf(stderr,
                 "brevlane-cli: cannot watch %s: the tree needs %zu inotify watches (one per "
                 "folder) and the system's limit was reached after %zu; raise the sysctl "
                 "fs.inotify.max_user_watches%s by at least %zu and start again\n",
                 folder.c_str(), failure.folders, failure.watches,
                 limit.empty() ? "" : (" (now " + limit + ")").c_str(),
                 failure.folders - failure.watches);
    return exitFailed;
}

} // namespace

int watchTree(FileSystem& fs, const Clock& clock, const CliOptions& options,
              const std::string& folder) {
    const FileDescriptor signals = stopSignals();
    if (!signals.valid()) {
        std::fprintf(stderr, "brevlane-cli: cannot catch SIGINT and SIGTERM: %s\n",
                     std::strerror(errno));
        return exitFailed;
    }
    auto inotify = Inotify::open();
    if (!inotify) {
        std::fprintf(
            stderr, "brevlane-cli: cannot start inotify: %s%s\n", std::strerror(inotify.error()),
            inotify.error() == EMFILE ? " (see the sysctl fs.inotify.max_user_instances)" : "");
        return exitFailed;
    }
    CliWatchView view(clock, options.quiet);
    WatchSession session(fs, *inotify, clock, view, options.page, options.run, folder);
    const auto stopAsked = [&] { return readable(signals.get()); };

    auto started = session.start(stopAsked);
    if (!started) return reportFailure(started.error(), folder);
    if (*started == UpdateResult::Stopped) return exitStopped;
    if (!options.quiet) {
        std::fprintf(stderr, "brevlane-cli: watching %zu folders under %s\n", session.folderCount(),
                     folder.c_str());
        std::fflush(stderr);
    }

    using SteadyClock = std::chrono::steady_clock;
    SettleTimer settle(options.settle, SettleTimer::longestFor(options.settle));
    while (true) {
        const auto wait = settle.waitFrom(SteadyClock::now());
        pollfd waiting[] = {{signals.get(), POLLIN, 0}, {inotify->fd(), POLLIN, 0}};
        const int timeout = wait ? static_cast<int>(wait->count()) : -1;
        if (::poll(waiting, 2, timeout) < 0 && errno != EINTR) {
            std::fprintf(stderr, "brevlane-cli: waiting for changes failed: %s\n",
                         std::strerror(errno));
            return exitFailed;
        }
        if (waiting[0].revents & POLLIN) return exitStopped;
        if (waiting[1].revents & POLLIN) {
            for (const WatchEvent& event : inotify->readEvents())
                if (session.take(event)) settle.changed(SteadyClock::now());
        }
        if (settle.due(SteadyClock::now())) {
            settle.written();
            auto updated = session.update(stopAsked);
            if (!updated) return reportFailure(updated.error(), folder);
            if (*updated == UpdateResult::Stopped) return exitStopped;
        }
    }
}

} // namespace brevlane
