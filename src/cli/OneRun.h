#pragma once

#include "cli/CommandContext.h"
#include "cli/ExitCode.h"
#include "cli/StopSignals.h"
#include "core/tree/ScanObserver.h"

#include <string>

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
};

// One run over the command's folder: progress and failures on `err`, the report (and the pages
// not written) on `out` unless quiet and clean, the log saved when one was asked for. Returns
// the exit status, a lost report or message counted in.
ExitCode runOnce(CommandContext& command, const RunHooks& hooks);

} // namespace brevlane
