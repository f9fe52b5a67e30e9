#include "cli/OutputStatus.h"

#include "core/platform/Failure.h"

namespace brevlane {

ExitCode statusAfterOutput(OutputStream& out, OutputStream& err, ExitCode status,
                           bool pagesWritten) {
    const ExitCode lost = pagesWritten ? ExitCode::PagesMissing : ExitCode::Failed;
    if (!out.flush()) {
        err.writeLine("brevlane-cli: cannot write to standard output: " +
                      Failure{FailureKind::Other, "", out.error()}.reason());
        if (status == ExitCode::Success) status = lost;
    }
    if (!err.flush() && status == ExitCode::Success) status = lost;
    return status;
}

} // namespace brevlane
