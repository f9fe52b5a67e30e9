#pragma once

namespace brevlane {

// Lifts the process's soft limit of open files to its hard limit. A run writes pages ahead of
// their turn while it has descriptors to spare, and the soft limit many systems start with
// (1024) is kept low only for programs that still use select(), which this one does not.
void raiseOpenFileLimit();

} // namespace brevlane
