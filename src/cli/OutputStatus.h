#pragma once

#include "cli/ExitCode.h"
#include "cli/OutputStream.h"

namespace brevlane {

// The status once `out` and `err` are flushed: a report or message that did not arrive makes a
// success a failure (PagesMissing when the pages were written, Failed otherwise). A lost
// standard output is told on `err`.
ExitCode statusAfterOutput(OutputStream& out, OutputStream& err, ExitCode status,
                           bool pagesWritten);

} // namespace brevlane
