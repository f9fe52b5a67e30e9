#pragma once

#include "core/platform/LocalDateTime.h"

#include <string>

namespace brevlane {

// "mm/dd/yyyy": the date cell of a static page, which the page's sort script reads by position.
std::string pageDate(const LocalDateTime& moment);
// The same put at the end of `out`, for a page built in one buffer.
void appendPageDate(std::string& out, const LocalDateTime& moment);

// The user's short date, a blank, and the user's long time, as the C library's current locale
// writes them ("%x %X").
std::string shortDateLongTime(const LocalDateTime& moment);

// The date pattern "mmddyyyhhmmss" read token by token: month, day, two-digit year, day of the
// year without leading zeros, hour, minutes, seconds. 14 Dec 2004 09:05:07 -> "121404349090507".
std::string logNameStamp(const LocalDateTime& moment);

} // namespace brevlane
