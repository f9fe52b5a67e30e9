/*
 * Reads the system clock as whole seconds since the epoch, dropping the fraction.
 */
#include "core/bucket/UtcClock.h"

#include <chrono>

namespace brevlane {

std::int64_t SystemUtcClock::nowSeconds() const {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace brevlane
