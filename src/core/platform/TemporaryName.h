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
// Such a file is locked by its writer for as long as it exists.
std::string temporaryName(std::uint64_t key, std::uint64_t random);

// A page written ahead inside a run's tree is not locked itself: its name adds "-" and, in
// lower-case hex, how many folders below the run's root it lies, where the run's lock file
// (`runFileName(key)`) is: ".brevlane-" + 32 hex digits + "-" + 1 to 8 hex digits + ".tmp".
std::string runTemporaryName(std::uint64_t key, std::uint64_t random, std::uint32_t depth);

// Whether `name` is a temporary name of either kind. Pages never list these files.
bool isTemporaryName(std::string_view name);

// The writer's key in `name` when it is a temporary name; nothing otherwise.
std::optional<std::uint64_t> temporaryNameKey(std::string_view name);

// The depth in `name` when it is a temporary name of a run's tree; nothing otherwise.
std::optional<std::uint32_t> temporaryNameDepth(std::string_view name);

// The lock file a run keeps in its tree's root while it writes pages ahead there:
// ".brevlane-" + the writer's key in 16 lower-case hex digits + ".run". Pages never list it.
std::string runFileName(std::uint64_t key);
bool isRunFileName(std::string_view name);

} // namespace brevlane
