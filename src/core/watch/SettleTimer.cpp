#include "core/watch/SettleTimer.h"

#include <algorithm>

namespace brevlane {

SettleTimer::Duration SettleTimer::longestFor(Duration settle) {
    return std::max(settle * 10, Duration(2000));
}

void SettleTimer::changed(TimePoint now) {
    if (!first_) first_ = now;
    last_ = now;
}

SettleTimer::TimePoint SettleTimer::dueAt() const {
    return std::min(last_ + settle_, *first_ + longest_);
}

bool SettleTimer::due(TimePoint now) const {
    return first_ && now >= dueAt();
}

std::optional<SettleTimer::Duration> SettleTimer::waitFrom(TimePoint now) const {
    if (!first_) return std::nullopt;
    const TimePoint at = dueAt();
    if (now >= at) return Duration(0);
    // Rounded up, so a wait of that length always reaches the moment.
    return std::chrono::ceil<Duration>(at - now);
}

} // namespace brevlane
