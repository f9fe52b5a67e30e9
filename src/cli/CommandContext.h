#pragma once

#include "cli/CliOptions.h"
#include "cli/DigestStore.h"
#include "cli/OutputStream.h"
#include "core/platform/Clock.h"
#include "core/platform/FileSystem.h"

namespace brevlane {

// What one command works with, made once in `main` and outliving every run and watch of it.
struct CommandContext {
    FileSystem& fs;
    const Clock& clock;
    // As read from the arguments and a project set; a run takes its settings from here and
    // may update them as the windows' runs do.
    CliOptions& options;
    OutputStream& out; // standard output: reports, watch mode's lines
    OutputStream& err; // standard error: messages and warnings
    DigestStore* digests = nullptr; // with --checksums
};

} // namespace brevlane
