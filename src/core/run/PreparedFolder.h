#pragma once

#include "core/platform/Failure.h"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace brevlane {

// What the walk reads and builds for one folder before its turn: the subfolders it enters
// next, in listing order, and the page text, or the failures that stood in their way.
struct PreparedFolder {
    std::expected<std::vector<std::string>, Failure> subfolders;
    std::expected<std::string, Failure> page;
    std::optional<std::expected<std::string, Failure>> listing = std::nullopt; // with --json
    std::optional<std::string> sums = std::nullopt; // SHA256SUMS, new or changed
    bool pageUnchanged = false; // the page on disk is `page` already (then left empty)
};

} // namespace brevlane
