#pragma once

#include <string>

namespace brevlane {

// `path` made absolute and lexically normal, so that reports name folders in full; `path` as
// given when that cannot be done.
std::string absolutePath(const std::string& path);

} // namespace brevlane
