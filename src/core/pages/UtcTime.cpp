/*
 * Turns seconds since the epoch into ISO 8601 UTC text. civilOf splits the count into calendar
 * fields, and the rest lay them out: format through printf for any year, appendUtcMinutes by hand
 * for years of four digits. Both layouts must give the same text to the minute, so a change to one
 * belongs in the other.
 */
#include "core/pages/UtcTime.h"

#include <cstdio>

namespace brevlane {

namespace {

struct CivilTime {
    std::int64_t year;
    unsigned month, day, hour, minute, second;
};

// Days since 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's civil_from_days),
// in 64-bit arithmetic so that no file date can overflow it.
CivilTime civilOf(std::int64_t seconds) {
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division rounds toward zero, so a time before 1970 is moved back to the day it falls in: -1
    // gives day 0 and rest -1, which become day -1 and 86399 (23:59:59).
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Years run from March here, so a leap day comes last. For 0 seconds: z 719468, era 4, doe
    // 135080, yoe 369, doy 306, mp 10, so January 1 of 369 + 1600 + 1 = 1970.
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return {year,
            month,
            day,
            static_cast<unsigned>(rest / 3600),
            static_cast<unsigned>(rest / 60 % 60),
            static_cast<unsigned>(rest % 60)};
}

std::string format(std::int64_t seconds, bool withSeconds) {
    const CivilTime t = civilOf(seconds);
    // Years reach 12 digits at the ends of the 64-bit range, which still fits, so `length` is
    // never more than the buffer holds.
    char text[64];
    const char* sign = t.year < 0 ? "-" : (t.year > 9999 ? "+" : "");
    const long long year = t.year < 0 ? -t.year : t.year;
    const int length = withSeconds
                           ? std::snprintf(text, sizeof text, "%s%04lld-%02u-%02uT%02u:%02u:%02uZ",
                                           sign, year, t.month, t.day, t.hour, t.minute, t.second)
                           : std::snprintf(text, sizeof text, "%s%04lld-%02u-%02uT%02u:%02uZ", sign,
                                           year, t.month, t.day, t.hour, t.minute);
    return std::string(text, static_cast<std::size_t>(length));
}

} // namespace

std::string utcSeconds(std::int64_t seconds) {
    return format(seconds, true);
}

std::string utcMinutes(std::int64_t seconds) {
    return format(seconds, false);
}

void appendUtcMinutes(std::string& out, std::int64_t seconds) {
    const CivilTime t = civilOf(seconds);
    if (t.year < 0 || t.year > 9999) {
        out += format(seconds, false);
        return;
    }
    // By hand rather than through printf: this runs for every row of a page with times.
    char text[] = "0000-00-00T00:00Z";
    // Fills `count` digits leftwards from index `end`, leading zeros included: minute 7 at 15 puts
    // '7' there and '0' at 14.
    const auto digits = [&](std::size_t end, std::int64_t value, int count) {
        for (int i = 0; i < count; ++i, value /= 10)
            text[end - static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    };
    digits(3, t.year, 4);
    digits(6, t.month, 2);
    digits(9, t.day, 2);
    digits(12, t.hour, 2);
    digits(15, t.minute, 2);
    out.append(text, sizeof text - 1);
}

} // namespace brevlane
