#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brevlane {

// The name of a temporary file this program writes before renaming it over its target:
// ".brevlane-PID-N.tmp", unique per process by its counter.
std::string temporaryName(long process, std::uint64_t counter);

// The process id in `name` when it is such a temporary name; nothing otherwise. Pages never
// list these files, and a run removes those whose process has gone.
std::optional<long> temporaryNameProcess(std::string_view name);

} // namespace brevlane
