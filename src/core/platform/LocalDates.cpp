#include "core/platform/LocalDates.h"

#include <ctime>

namespace brevlane {

namespace {

constexpr std::int64_t day = 86400;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back (H. Hinnant's
// civil-date algorithms), exact for every year an int holds.
std::int64_t daysFromCivil(std::int64_t year, int month, int dayOfMonth) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear =
        (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + dayOfMonth - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

LocalDateTime civilFromSeconds(std::int64_t seconds) {
    std::int64_t days = seconds / day;
    std::int64_t inDay = seconds % day;
    if (inDay < 0) {
        inDay += day;
        --days;
    }
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shifted = (5 * dayOfYear + 2) / 153;
    const int month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2);
    return {static_cast<int>(year),
            month,
            static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1),
            static_cast<int>(inDay / 3600),
            static_cast<int>(inDay / 60 % 60),
            static_cast<int>(inDay % 60)};
}

} // namespace

LocalDateTime LocalDates::toLocal(std::int64_t secondsSinceEpoch) {
    if (from_ <= secondsSinceEpoch && secondsSinceEpoch <= to_)
        return civilFromSeconds(secondsSinceEpoch + offset_);
    const auto seconds = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm parts{};
    if (localtime_r(&seconds, &parts) == nullptr) return {};
    const LocalDateTime moment{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                               parts.tm_hour,        parts.tm_min,     parts.tm_sec};
    // A leap second's own moment (:60) follows from no offset.
    if (parts.tm_sec > 59) return moment;
    // The offset as the wall clock shows it, leap seconds included, rather than tm_gmtoff.
    const std::int64_t offset = daysFromCivil(moment.year, moment.month, moment.day) * day +
                                moment.hour * 3600 + moment.minute * 60 + moment.second -
                                secondsSinceEpoch;
    const std::int64_t t = secondsSinceEpoch;
    const bool nearSpan =
        from_ <= to_ && ((t > to_ && t - to_ < day) || (t < from_ && from_ - t < day));
    if (nearSpan && offset == offset_) {
        if (secondsSinceEpoch < from_) from_ = secondsSinceEpoch;
        if (secondsSinceEpoch > to_) to_ = secondsSinceEpoch;
    } else {
        from_ = to_ = secondsSinceEpoch;
        offset_ = offset;
    }
    return moment;
}

} // namespace brevlane
