#pragma once

#include "cli/CliOptions.h"
#include "cli/OutputStream.h"
#include "core/platform/Clock.h"
#include "core/platform/FileSystem.h"

#include <string>

namespace brevlane {

// Watch mode after a successful first run: keeps the pages under `folder` (a path ending
// with "/", held by `fs` since before that run) current until SIGINT, SIGTERM or SIGHUP,
// telling of it on `out` and `err`. Returns the exit status.
int watchTree(FileSystem& fs, const Clock& clock, const CliOptions& options,
              const std::string& folder, OutputStream& out, OutputStream& err);

} // namespace brevlane
