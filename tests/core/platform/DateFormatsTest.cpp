#include "core/platform/DateFormats.h"

#include <gtest/gtest.h>

namespace brevlane {
namespace {

TEST(DateFormats, PageDateIsMonthDayYearWithSlashes) {
    EXPECT_EQ(pageDate({2021, 3, 5, 10, 0, 0}), "03/05/2021");
    EXPECT_EQ(pageDate({1999, 12, 31, 23, 59, 59}), "12/31/1999");
    // Appended to a page's text, as its cells are; a year past 9999 keeps its digits.
    const struct {
        LocalDateTime moment;
        const char* date;
    } cases[] = {
        {{2021, 3, 5, 10, 0, 0}, "03/05/2021"},
        {{7, 1, 9, 0, 0, 0}, "01/09/0007"},
        {{10000, 11, 30, 0, 0, 0}, "11/30/10000"},
    };
    for (const auto& c : cases) {
        std::string cell = "<TD >";
        appendPageDate(cell, c.moment);
        EXPECT_EQ(cell, std::string("<TD >") + c.date);
    }
}

TEST(DateFormats, LogNameStampReadsThePatternTokenByToken) {
    // month 12, day 14, year 04, day of year 349, hour 09, minutes 05, seconds 07
    EXPECT_EQ(logNameStamp({2004, 12, 14, 9, 5, 7}), "121404349090507");
    // The day of the year has no leading zeros and counts 29 February.
    EXPECT_EQ(logNameStamp({2024, 1, 5, 0, 0, 0}), "0105245000000");
    EXPECT_EQ(logNameStamp({2024, 12, 31, 23, 59, 59}), "123124366235959");
    EXPECT_EQ(logNameStamp({2023, 3, 1, 1, 2, 3}), "03012360010203");
}

TEST(DateFormats, DateLineIsShortDateAndLongTimeOfTheLocale) {
    // The tests run in the C locale, whose short date is mm/dd/yy.
    EXPECT_EQ(shortDateLongTime({2004, 12, 14, 9, 5, 7}), "12/14/04 09:05:07");
}

TEST(DateFormats, LocalTimeFollowsTheTimeZone) {
    // The test main pins TZ to UTC.
    EXPECT_EQ(toLocal(1614902400), (LocalDateTime{2021, 3, 5, 0, 0, 0}));
}

} // namespace
} // namespace brevlane
