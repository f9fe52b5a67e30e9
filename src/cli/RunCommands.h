#pragma once

#include "cli/CliRunView.h"
#include "cli/CommandContext.h"
#include "cli/ExitCode.h"
#include "cli/StopSignals.h"
#include "core/run/Run.h"
#include "core/tree/ScanObserver.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace brevlane {

// How one run is tied to what surrounds it.
struct RunHooks {
    // Turns SIGINT, SIGTERM and SIGHUP into a stop of the run and, after it, ends the program
    // by the signal that came. Default: none (watch mode reads the signals itself).
    StopSignals* stopSignals = nullptr;
    // Told what the run reads. Default: none.
    ScanObserver* observer = nullptr;
    // Where the pages go, and the path of its top as the report names it (a bucket's
    // "s3://bucket/prefix/"). Default: none: the command's file system, FOLDER made absolute.
    FileSystem* pages = nullptr;
    std::string top = {};
    // What the tree holds that no page lists, one "PATH: REASON" each (a bucket's keys no
    // relative link can reach), named after the report under "Keys left out:". Default: none.
    std::vector<std::string> leftOut = {};
    // Passes after a run that went through with every page, before its report is printed and
    // its log saved: a bucket's settling passes. They report to the run's view, so that a page
    // they cannot write is the run's, and stop when `stop` holds. Default: none.
    std::function<RunOutcome(const std::atomic<bool>* stop, CliRunView& view)> afterRun = {};
};

// One run of the command's page and run settings over `pages`, its report into `report` and
// what happens told to `view`; when `stop` turns true, it ends after the page in hand.
RunOutcome createFiles(CommandContext& command, FileSystem& pages, CliRunView& view,
                       RunReport& report, RunDriver::Options options,
                       const std::atomic<bool>* stop);

// One run over the command's folder: progress and failures on `err`, the report (and the pages
// not written) on `out` unless quiet and clean, the log saved when one was asked for. Returns
// the exit status, a lost report or message counted in.
ExitCode runOnce(CommandContext& command, const RunHooks& hooks);

// The first run of watch mode: tells what it reads to the observer it is given (when it is
// given one) and returns the command's exit status so far.
using FirstRun = std::function<ExitCode(ScanObserver* observer)>;

// Watch mode: makes `firstRun` and, unless it stopped, keeps the pages under `folder` (a path
// ending with "/", held by the command's file system since before that run) current until
// SIGINT, SIGTERM or SIGHUP, telling of it on the command's `out` and `err`. A static run is
// watched from its own reading of the tree. Returns the exit status.
ExitCode watchTree(const CommandContext& command, const std::string& folder,
                   const FirstRun& firstRun);

} // namespace brevlane
