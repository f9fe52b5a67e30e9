#pragma once

#include "core/platform/Clock.h"
#include "core/platform/LocalDateTime.h"

#include <cstdint>
#include <mutex>
#include <optional>

namespace brevlane {

// The clock in seconds. Turning a local time into seconds looks at the system's time zone
// file each time; the clock moves by seconds, so that is done once a second. Any thread.
class SecondClock {
public:
    explicit SecondClock(const Clock& clock) : clock_(clock) {}

    std::int64_t now() {
        const LocalDateTime local = clock_.now();
        const std::lock_guard lock(mutex_);
        if (last_ != local) {
            seconds_ = toSeconds(local);
            last_ = local;
        }
        return seconds_;
    }

private:
    const Clock& clock_;
    std::mutex mutex_;
    std::optional<LocalDateTime> last_;
    std::int64_t seconds_ = 0;
};

} // namespace brevlane
