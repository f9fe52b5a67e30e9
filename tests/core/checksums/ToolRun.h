#pragma once

#include <string>
#include <vector>

namespace brevlane::testing {

// What a program run by `runTool` did.
struct ToolResult {
    int exitCode = -1; // -1: it could not be started, or a signal ended it
    std::string out;
};

// Runs `argv` (found on the PATH) in `folder` with no shell, standard input from /dev/null,
// and returns its exit code and standard output; standard error is left to the test's.
ToolResult runTool(const std::string& folder, const std::vector<std::string>& argv);

// The 64 hex digits `sha256sum` prints for the file at `path`; empty when it fails.
std::string sha256sumOf(const std::string& path);

} // namespace brevlane::testing
