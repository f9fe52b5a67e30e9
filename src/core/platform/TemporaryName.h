#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brevlane {

// The name of a temporary file this program writes before renaming it over its target:
// ".brevlane-" + 32 lower-case hex digits + ".tmp". The first 16 digits are the writer's key,
// random for each file system object, so a watcher can tell its own files from another run's;
// the last 16 are random for each file. Nothing a user names by hand is likely to match, and
// no process id is in it, so processes in other PID namespaces cannot be confused.
std::string temporaryName(std::uint64_t key, std::uint64_t random);

// Whether `name` is such a temporary name. Pages never list these files.
bool isTemporaryName(std::string_view name);

// The writer's key in `name` when it is such a temporary name; nothing otherwise.
std::optional<std::uint64_t> temporaryNameKey(std::string_view name);

} // namespace brevlane
