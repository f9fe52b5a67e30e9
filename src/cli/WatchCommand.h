#pragma once

#include "cli/CliOptions.h"
#include "cli/OutputStream.h"
#include "core/tree/ScanObserver.h"
#include "core/platform/Clock.h"
#include "core/platform/FileSystem.h"

#include <functional>
#include <string>

namespace brevlane {

// The first run of watch mode: tells what it reads to the observer it is given (when it is
// given one) and returns the command's exit status so far.
using FirstRun = std::function<int(ScanObserver* observer)>;

// Watch mode: makes `firstRun` and, unless it stopped, keeps the pages under `folder` (a path
// ending with "/", held by `fs` since before that run) current until SIGINT, SIGTERM or
// SIGHUP, telling of it on `out` and `err`. A static run is watched from its own reading of
// the tree. Returns the exit status.
int watchTree(FileSystem& fs, const Clock& clock, const CliOptions& options,
              const std::string& folder, OutputStream& out, OutputStream& err,
              const FirstRun& firstRun);

} // namespace brevlane
