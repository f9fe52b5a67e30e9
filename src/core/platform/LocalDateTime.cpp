#include "platform/LocalDateTime.h"

#include <ctime>

namespace brevlane {

LocalDateTime toLocal(std::int64_t secondsSinceEpoch) {
    const auto seconds = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm parts{};
    if (localtime_r(&seconds, &parts) == nullptr) return {};
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
            parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

int dayOfYear(const LocalDateTime& moment) {
    static constexpr int daysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int y = moment.year;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const int month = moment.month < 1 ? 1 : (moment.month > 12 ? 12 : moment.month);
    return daysBefore[month - 1] + moment.day + (leap && month > 2 ? 1 : 0);
}

} // namespace brevlane
