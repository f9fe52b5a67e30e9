#pragma once

#include <cstdint>
#include <string>

namespace brevlane {

// One change notice about a watched folder, as inotify gives it: the watch it came from, its
// IN_* bits, the cookie that pairs the two halves of a rename, and the entry's name (empty
// when the notice is about the watched folder itself).
struct WatchEvent {
    int watch = -1;
    std::uint32_t mask = 0;
    std::uint32_t cookie = 0;
    std::string name;
};

} // namespace brevlane
