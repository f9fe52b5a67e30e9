#pragma once

#include <cstdint>
#include <ctime>

namespace brevlane {

// A moment on the user's wall clock.
struct LocalDateTime {
    int year = 1970;
    int month = 1; // 1-12
    int day = 1;   // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;

    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// Seconds since the epoch as a wall-clock moment in the process's time zone.
LocalDateTime toLocal(std::int64_t secondsSinceEpoch);

// The inverse of toLocal: the moment as seconds since the epoch, read in the process's time zone.
std::int64_t toSeconds(const LocalDateTime& moment);

// The moment as the C library's broken-down time, daylight saving left for the library to find.
std::tm toTm(const LocalDateTime& moment);

// Day of the year, 1 on 1 January.
int dayOfYear(const LocalDateTime& moment);

} // namespace brevlane
