#include "core/platform/Clock.h"

#include <ctime>

namespace brevlane {

LocalDateTime SystemClock::now() const {
    return toLocal(std::time(nullptr));
}

} // namespace brevlane
