#include "cli/AbsolutePath.h"
#include "cli/BucketCommand.h"
#include "cli/CliOptions.h"
#include "cli/CliPrompter.h"
#include "cli/CommandContext.h"
#include "cli/ExitCode.h"
#include "cli/OutputStatus.h"
#include "cli/OutputStream.h"
#include "cli/ProjectLoad.h"
#include "cli/RunCommands.h"
#include "cli/StopSignals.h"
#include "cli/UsageError.h"
#include "core/platform/OpenFileLimit.h"
#include "core/platform/PosixFileSystem.h"
#include "core/project/ProjectSet.h"
#include "core/run/Run.h"

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace brevlane;

ExitCode reportUsageError(OutputStream& err, const UsageError& error) {
    err.writeLine("brevlane-cli: " + error.message);
    err.writeLine("Try 'brevlane-cli --help' for more information.");
    err.flush();
    return ExitCode::Usage;
}

// Where a file the program writes (log, project set) goes, refused when it cannot go there.
std::expected<void, UsageError> checkTarget(const std::string& file, const char* what) {
    const SplitPath target = splitPath(absolutePath(file));
    std::error_code error;
    if (!std::filesystem::is_directory(target.folder, error))
        return usageError(std::string("no such folder for the ") + what + ": " + target.folder);
    if (target.leaf.empty() || target.leaf == "." || target.leaf == "..")
        return usageError(std::string("the ") + what + " name is not a file name: " + file);
    return {};
}

// The FOLDER to run on, and the log's place when one is asked for.
std::expected<void, UsageError> checkRunTargets(const CliOptions& options) {
    std::error_code error;
    if (!std::filesystem::is_directory(options.folder, error))
        return usageError(std::filesystem::exists(options.folder, error)
                              ? "not a folder: " + options.folder
                              : "no such folder: " + options.folder);
    if (options.logFile) return checkTarget(*options.logFile, "log file");
    return {};
}

// --help and --version: the text, and nothing else done.
ExitCode showInformation(const CliOptions& options, OutputStream& out, OutputStream& err) {
    if (options.help)
        out.write(cliUsage());
    else
        out.writeLine("brevlane-cli " BREVLANE_VERSION);
    return statusAfterOutput(out, err, ExitCode::Success, false);
}

// --save-project: the page settings written as a project set, and no run.
ExitCode saveProject(CommandContext& command) {
    const std::string& file = *command.options.saveProjectFile;
    if (auto target = checkTarget(file, "project file"); !target)
        return reportUsageError(command.err, target.error());
    CliPrompter prompter(command.err);
    const bool saved =
        WriteProjectSet(command.fs, prompter, command.options.page, file, WriteMode::SaveAs);
    return statusAfterOutput(command.out, command.err, saved ? ExitCode::Success : ExitCode::Failed,
                             false);
}

// Watch mode: the first run and everything after it. It keeps to the folder the first run
// starts on, whatever its path names later.
ExitCode watch(CommandContext& command) {
    const std::string given = command.options.folder;
    // Named as it is resolved now: a link on the way swapped later leads elsewhere, while the
    // watch keeps to the folder it holds, and its messages name that folder.
    std::error_code error;
    std::string folder = std::filesystem::canonical(absolutePath(given), error).string();
    if (error || folder.empty()) folder = absolutePath(given);
    if (auto held = command.fs.holdTree(folder); !held) {
        command.err.writeLine("brevlane-cli: cannot open " + given + ": " + held.error().reason());
        return statusAfterOutput(command.out, command.err, ExitCode::Failed, false);
    }
    command.options.folder = folder;
    if (!folder.ends_with('/')) folder += '/';
    // A first run that stopped ends here; pages it could not write are tried again.
    return watchTree(command, folder, [&](ScanObserver* observer) {
        return runOnce(command, RunHooks{.observer = observer});
    });
}

ExitCode runCommand(int argc, char** argv) {
    OutputStream out(stdout, ::isatty(STDOUT_FILENO) == 1);
    OutputStream err(stderr, ::isatty(STDERR_FILENO) == 1);
    std::vector<std::string_view> args(argv + 1, argv + argc);
    auto options = parseCliOptions(args);
    if (!options) return reportUsageError(err, options.error());
    if (options->help || options->version) return showInformation(*options, out, err);
    for (const std::string& warning : options->warnings)
        err.writeLine("brevlane-cli: warning: " + warning);

    PosixFileSystem fs;
    SystemClock clock;
    CommandContext command{fs, clock, *options, out, err};
    if (options->projectFile) {
        if (auto loaded = loadProjectSet(fs, err, options->page, *options->projectFile); !loaded)
            return reportUsageError(err, loaded.error());
        applyPageOptions(options->pageOptions, options->page);
    }
    if (options->saveProjectFile) return saveProject(command);
    if (isBucketTarget(options->folder)) {
        if (options->logFile)
            if (auto target = checkTarget(*options->logFile, "log file"); !target)
                return reportUsageError(err, target.error());
        StopSignals stopSignals;
        return runOnBucket(command, stopSignals);
    }
    if (auto targets = checkRunTargets(*options); !targets)
        return reportUsageError(err, targets.error());
    std::optional<DigestStore> digests;
    if (options->publish.checksums) {
        const auto variable = [](const char* name) -> std::optional<std::string> {
            const char* value = std::getenv(name);
            return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
        };
        const unsigned jobs = options->jobs.value_or(RunDriver::defaultJobs());
        digests.emplace(fs, err, CacheEnvironment{variable("XDG_CACHE_HOME"), variable("HOME")},
                        absolutePath(options->folder), std::chrono::system_clock::now(),
                        jobs > 1 ? jobs - 1 : 0);
        command.digests = &*digests;
    }
    if (options->watch) return watch(command);
    StopSignals stopSignals;
    return runOnce(command, RunHooks{.stopSignals = &stopSignals});
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    brevlane::raiseOpenFileLimit();
    try {
        return exitStatus(runCommand(argc, argv));
    } catch (const std::bad_alloc&) {
        // Pages and logs are put in place whole or not at all, so a run that ran out of
        // memory leaves every file as it was or as it was meant to be.
        std::fputs("brevlane-cli: out of memory; the run stopped (no file is half-written)\n",
                   stderr);
        return exitStatus(ExitCode::Failed);
    }
}
