#include "cli/OneRun.h"

#include "cli/AbsolutePath.h"
#include "cli/CliRunView.h"
#include "cli/OutputStatus.h"
#include "cli/RunSummary.h"
#include "core/repeat/Timer.h"
#include "core/run/RunDriver.h"

#include <string>
#include <string_view>
#include <vector>

namespace brevlane {

namespace {

RunOutcome drive(CommandContext& command, CliRunView& view, RunReport& report,
                 const RunHooks& hooks) {
    CliOptions& options = command.options;
    StateTimer timer;
    FileSystem& pages = hooks.pages != nullptr ? *hooks.pages : command.fs;
    RunDriver driver({.fs = pages,
                      .clock = command.clock,
                      .inputs = view,
                      .events = view,
                      .timer = timer,
                      .page = options.page,
                      .run = options.run,
                      .report = report});
    driver.setOptions(
        {.jobs = options.jobs.value_or(RunDriver::defaultJobs()),
         .publish = options.publish,
         .observer = hooks.observer,
         .hashing = command.digests != nullptr ? &command.digests->hashing() : nullptr});
    const std::atomic<bool>* stop = hooks.stopSignals ? hooks.stopSignals->stopAsked() : nullptr;
    RunOutcome result = driver.CreateFiles(stop);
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

} // namespace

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

} // namespace brevlane
