#include "core/platform/LocalDateTime.h"

#include <ctime>

namespace brevlane {

LocalDateTime toLocal(std::int64_t secondsSinceEpoch) {
    const auto seconds = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm parts{};
    if (localtime_r(&seconds, &parts) == nullptr) return {};
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
            parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

std::int64_t toSeconds(const LocalDateTime& moment) {
    std::tm parts = toTm(moment);
    return static_cast<std::int64_t>(std::mktime(&parts));
}

std::tm toTm(const LocalDateTime& moment) {
    std::tm parts{};
    parts.tm_year = moment.year - 1900;
    parts.tm_mon = moment.month - 1;
    parts.tm_mday = moment.day;
    parts.tm_hour = moment.hour;
    parts.tm_min = moment.minute;
    parts.tm_sec = moment.second;
    parts.tm_yday = dayOfYear(moment) - 1;
    parts.tm_isdst = -1;
    return parts;
}

int dayOfYear(const LocalDateTime& moment) {
    static constexpr int daysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int y = moment.year;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const int month = moment.month < 1 ? 1 : (moment.month > 12 ? 12 : moment.month);
    return daysBefore[month - 1] + moment.day + (leap && month > 2 ? 1 : 0);
}

} // namespace brevlane
