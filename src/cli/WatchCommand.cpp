#include "cli/WatchCommand.h"

#include "cli/CliWatchView.h"
#include "cli/WatchLimit.h"
#include "core/platform/FreeMemory.h"
#include "core/watch/Inotify.h"
#include "core/watch/QuietTimer.h"
#include "core/watch/WatchSession.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>

namespace brevlane {

namespace {

// Whether watching ends with the first run: it failed, or it was refused (an ignore file could
// not be read) and wrote nothing.
bool endsWatch(ExitCode firstRun) {
    return firstRun == ExitCode::Failed || firstRun == ExitCode::Usage;
}

// SIGINT, SIGTERM and SIGHUP (a closed terminal) as a descriptor, so a stop is noticed between
// two pages and never interrupts one.
FileDescriptor stopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    if (::sigprocmask(SIG_BLOCK, &signals, nullptr) != 0) return FileDescriptor();
    return FileDescriptor(::signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC));
}

bool readable(int fd) {
    pollfd waiting{fd, POLLIN, 0};
    return ::poll(&waiting, 1, 0) == 1 && (waiting.revents & POLLIN);
}

ExitCode reportFailure(CliWatchView& view, const WatchFailure& failure, const std::string& folder) {
    if (failure.kind == WatchFailure::Kind::StartFolderGone) {
        view.tell(folder + " was removed or renamed; watching stopped");
        return ExitCode::Failed;
    }
    view.tell("cannot watch " + folder + ": the tree needs " + std::to_string(failure.folders) +
              " inotify watches (one per folder) and the system's limit was reached after " +
              std::to_string(failure.watches) + "; " +
              watchLimitAdvice(failure.folders - failure.watches) + " and start again");
    return ExitCode::Failed;
}

// A clean stop; output that was lost makes it a failure, as it does a run's.
ExitCode stopped(const CliWatchView& view) {
    return view.outputLost() ? ExitCode::Failed : ExitCode::Success;
}

} // namespace

ExitCode watchTree(const CommandContext& command, const std::string& folder,
                   const FirstRun& firstRun) {
    const CliOptions& options = command.options;
    CliWatchView view(command.out, command.err, command.clock, options.quiet);
    // Watching lasts: a huge folder's listing and page, in the first run or an update, go
    // back to the system once freed, so the next page is never built beside them.
    freeLargeBlocksAtOnce();
    // A reader of the output that went away is told of on stderr; it does not end the watch.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);
    // Watching cannot start: the run is still made, and the reason told after it.
    const auto cannotWatch = [&](const std::string& reason) {
        const ExitCode status = firstRun(nullptr);
        if (endsWatch(status)) return status;
        view.tell(reason);
        return ExitCode::Failed;
    };
    const FileDescriptor signals = stopSignals();
    if (!signals.valid())
        return cannotWatch(std::string("cannot catch SIGINT, SIGTERM and SIGHUP: ") +
                           std::strerror(errno));
    auto inotify = Inotify::open();
    if (!inotify)
        return cannotWatch(
            std::string("cannot start inotify: ") + std::strerror(inotify.error().error) +
            (inotify.error().error == EMFILE ? " (see the sysctl fs.inotify.max_user_instances)"
                                             : ""));
    WatchSession session(command.fs, *inotify, command.clock, view, options.page, options.run,
                         folder, options.publish);
    if (command.digests != nullptr) session.hashWith(&command.digests->hashing());
    const auto stopAsked = [&] { return readable(signals.get()); };

    // A static run reads every folder: the watches go on as it reads them, and the watch
    // starts from what it read. A script run reads folders' names only.
    const bool fromRun = options.run.CodeSelect.isStatic();
    const ExitCode status = firstRun(fromRun ? &session.runObserver() : nullptr);
    if (endsWatch(status)) return status;
    // Where pages could not be written, the tree is read again rather than taken as the run
    // meant to leave it.
    auto started =
        fromRun && status == ExitCode::Success ? session.adoptRun() : session.start(stopAsked);
    if (!started) return reportFailure(view, started.error(), folder);
    if (*started == RunOutcome::Cancelled) return stopped(view);
    if (!options.quiet)
        view.tell("watching " + std::to_string(session.folderCount()) + " folders under " + folder);

    using SteadyClock = std::chrono::steady_clock;
    QuietTimer quiet(options.settle, QuietTimer::longestFor(options.settle));
    while (true) {
        const auto wait = quiet.waitFrom(SteadyClock::now());
        pollfd waiting[] = {{signals.get(), POLLIN, 0}, {inotify->fd(), POLLIN, 0}};
        const int timeout = wait ? static_cast<int>(wait->count()) : -1;
        if (::poll(waiting, 2, timeout) < 0 && errno != EINTR) {
            view.tell(std::string("waiting for changes failed: ") + std::strerror(errno));
            return ExitCode::Failed;
        }
        if (waiting[0].revents & POLLIN) return stopped(view);
        if (waiting[1].revents & POLLIN) {
            for (const WatchEvent& event : inotify->readEvents())
                if (session.take(event)) quiet.changed(SteadyClock::now());
        }
        if (quiet.due(SteadyClock::now())) {
            quiet.written();
            auto updated = session.update(stopAsked);
            if (command.digests != nullptr) command.digests->save();
            if (!updated) return reportFailure(view, updated.error(), folder);
            if (*updated == RunOutcome::Cancelled) return stopped(view);
        }
    }
}

} // namespace brevlane
