#pragma once

#include "core/platform/LocalDateTime.h"

#include <cstdint>

namespace brevlane {

// Seconds since the epoch as wall-clock moments in the process's time zone, as toLocal gives
// them, for many times in a row (the date cells of a page): a time within the span of times
// already converted with one UTC offset is worked out from that offset, without the C
// library and the lock it takes for every conversion.
//
// Two moments less than a day apart with the same offset have no change of offset between
// them: in the time zone database the quickest return to an offset took four days (Sierra
// Leone, 1939), and a leap second changes the offset of a "right/" zone for good. So the
// span grows only by conversions less than a day beyond it that found its offset.
class LocalDates {
public:
    LocalDateTime toLocal(std::int64_t secondsSinceEpoch);

private:
    std::int64_t from_ = 1; // the span of times known to have `offset_`; empty at first
    std::int64_t to_ = 0;
    std::int64_t offset_ = 0; // seconds the wall clock is ahead of UTC
};

} // namespace brevlane
