#pragma once

#include "cli/OutputStream.h"
#include "cli/UsageError.h"
#include "core/platform/FileSystem.h"
#include "core/settings/PageSettings.h"

#include <expected>
#include <string>

namespace brevlane {

// Reads the project set at `mainPath` into `page` for a command-line run. Stricter than the
// windows, where the user sees what was loaded before any page is written: a main file that
// does not start with the header line, a companion that is missing or cannot be read, and any
// message of the reader refuse the set, with the reason: a usage error, as a project set named
// on the command line is part of what the user asked for. Messages of the reader go to
// `messages`.
std::expected<void, UsageError> loadProjectSet(FileSystem& fs, OutputStream& messages,
                                               PageSettings& page, const std::string& mainPath);

} // namespace brevlane
