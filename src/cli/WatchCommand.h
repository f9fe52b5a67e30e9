#pragma once

#include "cli/CommandContext.h"
#include "cli/ExitCode.h"
#include "core/tree/ScanObserver.h"

#include <functional>
#include <string>

namespace brevlane {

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
