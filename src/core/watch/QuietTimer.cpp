#include "core/watch/QuietTimer.h"

#include <algorithm>

namespace brevlane {

QuietTimer::Duration QuietTimer::longestFor(Duration quiet) {
    return std::max(quiet * 10, Duration(2000));
}

void QuietTimer::changed(TimePoint now) {
    if (!first_) first_ = now;
    last_ = now;
}

QuietTimer::TimePoint QuietTimer::dueAt() const {
    return std::min(last_ + quiet_, *first_ + longest_);
}

bool QuietTimer::due(TimePoint now) const {
    return first_ && now >= dueAt();
}

std::optional<QuietTimer::Duration> QuietTimer::waitFrom(TimePoint now) const {
    if (!first_) return std::nullopt;
    const TimePoint at = dueAt();
    if (now >= at) return Duration(0);
    // Rounded up, so a wait of that length always reaches the moment.
    return std::chrono::ceil<Duration>(at - now);
}

} // namespace brevlane
