#pragma once

#include <string>

namespace brevlane {

// The failure kinds callers tell apart; everything else is `Other`.
enum class FailureKind { BadFileName, PathNotFound, PermissionDenied, Other };

// A short lower-case phrase for messages: "permission denied".
std::string describe(FailureKind kind);

// What the program was doing when a failure happened, for messages that say so.
enum class FailedStep {
    Unknown,
    ReadFolder, // listing a folder (the path is the folder's)
    ReadEntry,  // reading an entry's metadata (the path is the entry's)
    WriteFile,  // writing a page or another file
};

// A file-system failure as a value: what failed, where, and the system's error number (0 when
// the failure was detected by the program itself, such as a read-only page).
struct Failure {
    FailureKind kind = FailureKind::Other;
    std::string path;
    int error = 0;
    // Set when the program refused something the system would have allowed ("not a regular
    // file"); it is then the whole reason.
    std::string detail = {};
    FailedStep step = FailedStep::Unknown;

    // The detail when there is one; else "path not found", or the system's own text for
    // `Other` ("no space left on device").
    std::string reason() const;
};

// The kind of a system error number, following the platform's mapping.
FailureKind failureKindOf(int error);

Failure failureFromErrno(int error, std::string path);

// `failure`, marked as having happened during `step` unless it already names its step.
Failure duringStep(FailedStep step, Failure failure);

} // namespace brevlane
