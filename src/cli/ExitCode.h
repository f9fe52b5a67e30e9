#pragma once

namespace brevlane {

// The command's exit statuses, for runs and watch mode alike; --help and the manual tell users
// what each means, so a value never changes.
enum class ExitCode : int {
    // Every folder got its page and the report, the log or the project set were written whole;
    // with --watch, stopped by SIGINT, SIGTERM or SIGHUP.
    Success = 0,
    // A page failed and the run stopped, or the project set could not be saved; output lost
    // where no page was written (--help, --save-project, watch mode). With --watch also a
    // removed start folder or the inotify limit reached.
    Failed = 1,
    // Bad usage, a missing FOLDER, a page base name refused, a project set or an ignore file that
    // cannot be read: nothing was written.
    Usage = 2,
    // The run went through but some pages, the report or the log could not be written.
    PagesMissing = 3,
};

// The number the process ends with.
constexpr int exitStatus(ExitCode code) {
    return static_cast<int>(code);
}

} // namespace brevlane
