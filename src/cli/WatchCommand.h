#pragma once

#include "CliOptions.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"

#include <string>

namespace brevlane {

// Watch mode after a successful first run: keeps the pages under `folder` (a path ending
// with "/") current until SIGINT or SIGTERM. Returns the exit status.
int watchTree(FileSystem& fs, const Clock& clock, const CliOptions& options,
              const std::string& folder);

} // namespace brevlane
