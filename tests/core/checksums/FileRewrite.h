#pragma once

#include <string>
#include <sys/stat.h>

namespace brevlane::testing {

// The file's status, not following a link; a failure fails the calling test.
struct stat statOf(const std::string& path);

// Writes `content` over the file at `path` in place and puts its modification time back, as
// `touch -r` would; repeated until the change time has moved on (it ticks coarsely).
void rewriteKeepingTimes(const std::string& path, const std::string& content);

} // namespace brevlane::testing
