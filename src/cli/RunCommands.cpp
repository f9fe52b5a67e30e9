#include "cli/RunCommands.h"

#include "cli/AbsolutePath.h"
#include "cli/CliRunView.h"
#include "cli/CliWatchView.h"
#include "cli/OutputStatus.h"
#include "cli/RunSummary.h"
#include "cli/WatchLimit.h"
#include "core/platform/FreeMemory.h"
#include "core/repeat/Timer.h"
#include "core/run/Run.h"
#include "core/watch/Inotify.h"
#include "core/watch/QuietTimer.h"
#include "core/watch/WatchSession.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/signalfd.h>
#include <vector>

namespace brevlane {

namespace {

RunOutcome drive(CommandContext& command, CliRunView& view, RunReport& report,
                 const RunHooks& hooks) {
    const CliOptions& options = command.options;
    const std::atomic<bool>* stop = hooks.stopSignals ? hooks.stopSignals->stopAsked() : nullptr;
    RunOutcome result =
        createFiles(command, hooks.pages != nullptr ? *hooks.pages : command.fs, view, report,
                    {.jobs = options.jobs.value_or(RunDriver::defaultJobs()),
                     .publish = options.publish,
                     .observer = hooks.observer,
                     .hashing = command.digests != nullptr ? &command.digests->hashing() : nullptr},
                    stop);
    if (result == RunOutcome::Done && hooks.afterRun && view.unwrittenPages().empty() &&
        view.unreadEntries() == 0)
        result = hooks.afterRun(stop, view);
    // A stop asked for during the run ends the program now, whatever the run came to.
    if (hooks.stopSignals) hooks.stopSignals->endRun();
    return result;
}

ExitCode statusOf(RunOutcome result, const CliRunView& view) {
    if (result == RunOutcome::Refused)
        return ExitCode::Usage; // a bad page base name or ignore file: nothing was written
    if (result != RunOutcome::Done) return ExitCode::Failed;
    if (!view.unwrittenPages().empty() || view.unreadEntries() > 0) return ExitCode::PagesMissing;
    return ExitCode::Success;
}

// One line each: on a terminal a line end inside a name shows escaped, while the lines' own
// ends stay line ends.
void printLines(OutputStream& out, const std::vector<std::string_view>& lines) {
    for (const std::string_view line : lines)
        out.writeLine(line);
}

// The log, when one was asked for; a log that cannot be saved makes `status` PagesMissing.
ExitCode saveLog(CommandContext& command, const RunSummary& summary, bool pagesWritten,
                 ExitCode status) {
    const std::optional<std::string>& logFile = command.options.logFile;
    if (!logFile) return status;
    if (!pagesWritten) {
        // As in the windows, only a run that went through leaves a log.
        command.err.writeLine("brevlane-cli: the run stopped, so no log was saved to " + *logFile);
        return status;
    }
    const SplitPath log = splitPath(absolutePath(*logFile));
    auto saved = command.fs.replaceFile(log.folder, log.leaf, summary.text(), ReplaceMode::Sync);
    if (saved) return status;
    command.err.writeLine("brevlane-cli: cannot save the log " + *logFile + ": " +
                          saved.error().reason());
    return ExitCode::PagesMissing;
}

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

RunOutcome createFiles(CommandContext& command, FileSystem& pages, CliRunView& view,
                       RunReport& report, RunDriver::Options options,
                       const std::atomic<bool>* stop) {
    StateTimer timer;
    RunDriver driver({.fs = pages,
                      .clock = command.clock,
                      .inputs = view,
                      .events = view,
                      .timer = timer,
                      .page = command.options.page,
                      .run = command.options.run,
                      .report = report});
    driver.setOptions(options);
    return driver.CreateFiles(stop);
}

ExitCode runOnce(CommandContext& command, const RunHooks& hooks) {
    const CliOptions& options = command.options;
    RunReport report;
    const std::string pageLeaf = options.run.FileName + "." + options.run.CodeSelect.text();
    CliRunView view(command.err, hooks.top.empty() ? absolutePath(options.folder) : hooks.top,
                    pageLeaf, !options.quiet && command.err.isTerminal());
    const RunOutcome result = drive(command, view, report, hooks);
    if (command.digests != nullptr) command.digests->save();
    const bool pagesWritten = result == RunOutcome::Done;

    ExitCode status = statusOf(result, view);
    const RunSummary summary(report, view.unwrittenPages(), view.stalePages(), hooks.leftOut);
    if (result != RunOutcome::Refused && (status != ExitCode::Success || !options.quiet))
        printLines(command.out, summary.lines());
    if (view.stopReason()) command.err.writeLine("brevlane-cli: " + *view.stopReason());
    status = saveLog(command, summary, pagesWritten, status);
    return statusAfterOutput(command.out, command.err, status, pagesWritten);
}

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
