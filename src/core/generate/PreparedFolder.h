#pragma once

#include "core/platform/Failure.h"

#include <expected>
#include <string>
#include <vector>

namespace brevlane {

// What the walk reads and builds for one folder before its turn: the subfolders it enters
// next, in listing order, and the page text, or the failures that stood in their way.
struct PreparedFolder {
    std::expected<std::vector<std::string>, Failure> subfolders;
    std::expected<std::string, Failure> page;
};

} // namespace brevlane
