#pragma once

#include <cstddef>
#include <string>

namespace brevlane {

// Where the limit of inotify watches in force is read: the user namespace's own limit, and the
// system-wide one that the first user namespace has.
inline constexpr const char* userWatchLimitFile = "/proc/sys/user/max_inotify_watches";
inline constexpr const char* systemWatchLimitFile = "/proc/sys/fs/inotify/max_user_watches";

// What to raise, and by how much, when the watches ran out `more` short: the limit of this user
// namespace when `userFile` can be read (a container has its own), else the system's, each
// named with its value.
std::string watchLimitAdvice(std::size_t more, const std::string& userFile = userWatchLimitFile,
                             const std::string& systemFile = systemWatchLimitFile);

} // namespace brevlane
