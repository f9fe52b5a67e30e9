#include "cli/CliOptions.h"
#include "cli/CliPrompter.h"
#include "cli/CliRunView.h"
#include "cli/OutputStream.h"
#include "cli/ProjectLoad.h"
#include "cli/RunSummary.h"
#include "cli/StopSignals.h"
#include "cli/WatchCommand.h"
#include "core/run/RunDriver.h"
#include "core/platform/OpenFileLimit.h"
#include "core/platform/PosixFileSystem.h"
#include "core/project/ProjectSet.h"
#include "core/repeat/Timer.h"

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace brevlane;

constexpr int exitSuccess = 0;
constexpr int exitRunFailed = 1;
constexpr int exitUsage = 2;
constexpr int exitPagesMissing = 3;

int usageError(OutputStream& err, const std::string& reason) {
    err.writeLine("brevlane-cli: " + reason);
    err.writeLine("Try 'brevlane-cli --help' for more information.");
    err.flush();
    return exitUsage;
}

// The path made absolute, so the report names folders in full.
std::string absolutePath(const std::string& path) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    std::string text = absolute.lexically_normal().string();
    return text.empty() ? path : text;
}

// One line each: on a terminal a line end inside a name shows escaped, while the lines' own
// ends stay line ends.
void printLines(OutputStream& out, const std::vector<std::string_view>& lines) {
    for (const std::string_view line : lines)
        out.writeLine(line);
}

// The status once the output streams are flushed: a report or message that did not arrive
// makes a successful run a failed one (3 when its pages were written, 1 otherwise).
int checkOutput(OutputStream& out, OutputStream& err, int status, bool pagesWritten) {
    const int lost = pagesWritten ? exitPagesMissing : exitRunFailed;
    if (!out.flush()) {
        err.writeLine("brevlane-cli: cannot write to standard output: " +
                      Failure{FailureKind::Other, "", out.error()}.reason());
        if (status == exitSuccess) status = lost;
    }
    if (!err.flush() && status == exitSuccess) status = lost;
    return status;
}

// Where a file the program writes (log, project set) goes; a reason when it cannot go there.
std::optional<std::string> checkTarget(const std::string& file, const char* what) {
    const SplitPath target = splitPath(absolutePath(file));
    std::error_code error;
    if (!std::filesystem::is_directory(target.folder, error))
        return std::string("no such folder for the ") + what + ": " + target.folder;
    if (target.leaf.empty() || target.leaf == "." || target.leaf == "..")
        return std::string("the ") + what + " name is not a file name: " + file;
    return std::nullopt;
}

int runCommand(int argc, char** argv) {
    OutputStream out(stdout, ::isatty(STDOUT_FILENO) == 1);
    OutputStream err(stderr, ::isatty(STDERR_FILENO) == 1);
    std::vector<std::string_view> args(argv + 1, argv + argc);
    auto options = parseCliOptions(args);
    if (!options) return usageError(err, options.error().message);
    if (options->help) {
        out.write(cliUsage());
        return checkOutput(out, err, exitSuccess, false);
    }
    if (options->version) {
        out.writeLine("brevlane-cli " BREVLANE_VERSION);
        return checkOutput(out, err, exitSuccess, false);
    }
    for (const std::string& warning : options->warnings)
        err.writeLine("brevlane-cli: warning: " + warning);

    PosixFileSystem fs;
    if (options->projectFile) {
        if (auto loaded = loadProjectSet(fs, err, options->page, *options->projectFile); !loaded)
            return usageError(err, loaded.error().message);
        applyPageOptions(options->pageOptions, options->page);
    }
    if (options->saveProjectFile) {
        if (auto reason = checkTarget(*options->saveProjectFile, "project file"))
            return usageError(err, *reason);
        CliPrompter prompter(err);
        const bool saved = WriteProjectSet(fs, prompter, options->page, *options->saveProjectFile,
                                           WriteMode::SaveAs);
        return checkOutput(out, err, saved ? exitSuccess : exitRunFailed, false);
    }

    std::error_code error;
    if (!std::filesystem::is_directory(options->folder, error))
        return usageError(err, std::filesystem::exists(options->folder, error)
                                   ? "not a folder: " + options->folder
                                   : "no such folder: " + options->folder);
    if (options->logFile) {
        if (auto reason = checkTarget(*options->logFile, "log file"))
            return usageError(err, *reason);
    }

    // Watch mode keeps to the folder the first run starts on, whatever its path names later.
    if (options->watch) {
        if (auto held = fs.holdTree(absolutePath(options->folder)); !held) {
            err.writeLine("brevlane-cli: cannot open " + options->folder + ": " +
                          held.error().reason());
            return checkOutput(out, err, exitRunFailed, false);
        }
    }

    SystemClock clock;
    std::optional<StopSignals> stopSignals; // watch mode reads the signals itself
    // One run, and what it read told to `observer` when there is one.
    const auto firstRun = [&](ScanObserver* observer) {
        StateTimer timer;
        RunReport report;
        const std::string pageLeaf = options->run.FileName + "." + options->run.CodeSelect.text();
        CliRunView view(err, absolutePath(options->folder), pageLeaf,
                        !options->quiet && err.isTerminal());
        RunDriver driver(fs, clock, view, view, timer, options->page, options->run, report);
        if (options->jobs) driver.setJobs(*options->jobs);
        driver.setPublish(options->publish);
        driver.observeScan(observer);
        const RunOutcome result =
            driver.CreateFiles(stopSignals ? stopSignals->stopAsked() : nullptr);
        // A stop asked for during the run ends the program now, whatever the run came to.
        if (stopSignals) stopSignals->endRun();
        const bool pagesWritten = result == RunOutcome::Done;

        int status = exitSuccess;
        if (result == RunOutcome::Refused)
            status = exitUsage; // an ignore file could not be read: nothing was written
        else if (!pagesWritten)
            status = exitRunFailed;
        else if (!view.unwrittenPages().empty())
            status = exitPagesMissing;
        const RunSummary outcome(report, view.unwrittenPages());
        if (result != RunOutcome::Refused && (status != exitSuccess || !options->quiet))
            printLines(out, outcome.lines());
        if (view.stopReason()) err.writeLine("brevlane-cli: " + *view.stopReason());

        if (options->logFile) {
            if (!pagesWritten) {
                // As in the windows, only a run that went through leaves a log.
                err.writeLine("brevlane-cli: the run stopped, so no log was saved to " +
                              *options->logFile);
            } else {
                const SplitPath log = splitPath(absolutePath(*options->logFile));
                auto saved =
                    fs.replaceFile(log.folder, log.leaf, outcome.text(), ReplaceMode::Sync);
                if (!saved) {
                    err.writeLine("brevlane-cli: cannot save the log " + *options->logFile +
                                  ": " + saved.error().reason());
                    status = exitPagesMissing;
                }
            }
        }
        return checkOutput(out, err, status, pagesWritten);
    };
    if (!options->watch) {
        stopSignals.emplace();
        return firstRun(nullptr);
    }
    // A first run that stopped ends here; pages it could not write are tried again.
    std::string folder = absolutePath(options->folder);
    if (!folder.ends_with('/')) folder += '/';
    return watchTree(fs, clock, *options, folder, out, err, firstRun);
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    brevlane::raiseOpenFileLimit();
    try {
        return runCommand(argc, argv);
    } catch (const std::bad_alloc&) {
        // Pages and logs are put in place whole or not at all, so a run that ran out of
        // memory leaves every file as it was or as it was meant to be.
        std::fputs("brevlane-cli: out of memory; the run stopped (no file is half-written)\n",
                   stderr);
        return exitRunFailed;
    }
}
