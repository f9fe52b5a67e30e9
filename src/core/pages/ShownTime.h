#pragma once

#include "core/platform/Entry.h"
#include "core/settings/PublishOptions.h"

#include <cstdint>

namespace brevlane {

// The time of `entry` that pages show and sort on.
inline std::int64_t shownTime(const Entry& entry, DateShown date) {
    return date == DateShown::Modified ? entry.modified : entry.created;
}

} // namespace brevlane
