/*
 * Checks that LocalDates, which reuses what it found for earlier times, gives the same wall clock
 * as converting a time on its own with toLocal. datesCases supplies zones and lists of times
 * around clock changes, the fixture switches the process to the zone, and the test sends the list
 * twice through one LocalDates. The order of the times is part of a case, since it decides what
 * has been found before a time is converted.
 */
#include "core/platform/LocalDates.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace brevlane {
namespace {

// The times of one case, converted in this order by one LocalDates and then once more, so that
// the spans found for them are tried on them all.
struct DatesCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    const char* zone;
    std::vector<std::int64_t> times;
    // The wall clock at the first time, so that a zone that failed to load cannot pass.
    LocalDateTime first;
};

// Every `step` seconds from `from` to `to`, or down from `from` when `to` is below it.
std::vector<std::int64_t> sweep(std::int64_t from, std::int64_t to, std::int64_t step) {
    // `step` must be above zero or the loop does not end. `to` is reached only if whole steps land
    // on it: two days in steps of 421 seconds stop 190 seconds short.
    std::vector<std::int64_t> times;
    if (from <= to)
        for (std::int64_t t = from; t <= to; t += step)
            times.push_back(t);
    else
        for (std::int64_t t = from; t >= to; t -= step)
            times.push_back(t);
    return times;
}

constexpr std::int64_t berlinSpring = 1774746000;  // 2026-03-29 01:00 UTC: 02:00 CET -> 03:00
constexpr std::int64_t berlinAutumn = 1792890000;  // 2026-10-25 01:00 UTC: 03:00 CEST -> 02:00
constexpr std::int64_t newYorkSpring = 1772953200; // 2026-03-08 07:00 UTC: 02:00 EST -> 03:00
// right/ zones count leap seconds, so this lies 26 above 1483228800, the usual value for
// 2017-01-01 00:00 UTC.
constexpr std::int64_t leapSecond = 1483228826;    // right/: 2016-12-31 23:59:60 UTC
constexpr std::int64_t hour = 3600;
constexpr std::int64_t day = 86400;

// In autumn berlinAutumn - 1 and berlinAutumn + hour - 1 both show 02:59:59, so a wall clock does
// not identify a time. 1767243599 is the last second of 2025 in New York.
std::vector<DatesCase> datesCases() {
    return {
        {"spring_forward_up_to_the_second",
         "Europe/Berlin",
         {berlinSpring - hour, berlinSpring - 2, berlinSpring - 1, berlinSpring, berlinSpring + 1,
          berlinSpring + hour},
         {2026, 3, 29, 1, 0, 0}},
        {"spring_forward_going_back",
         "Europe/Berlin",
         {berlinSpring + hour, berlinSpring + 1, berlinSpring, berlinSpring - 1,
          berlinSpring - hour},
         {2026, 3, 29, 4, 0, 0}},
        {"autumn_hour_shown_twice",
         "Europe/Berlin",
         {berlinAutumn - hour, berlinAutumn - 1, berlinAutumn, berlinAutumn + 1,
          berlinAutumn + hour - 1, berlinAutumn + hour},
         {2026, 10, 25, 2, 0, 0}},
        {"autumn_going_back",
         "Europe/Berlin",
         sweep(berlinAutumn + day, berlinAutumn - day, 421),
         {2026, 10, 26, 2, 0, 0}},
        {"every_seven_minutes_over_two_days",
         "Europe/Berlin",
         sweep(berlinSpring - day, berlinSpring + day, 7 * 60),
         {2026, 3, 28, 2, 0, 0}},
        {"either_side_in_turn",
         "Europe/Berlin",
         {berlinSpring - 1, berlinSpring + 1, berlinSpring - 2, berlinSpring + 2,
          berlinSpring - hour, berlinSpring + hour},
         {2026, 3, 29, 1, 59, 59}},
        {"a_day_and_more_apart",
         "Europe/Berlin",
         {berlinSpring - day - 1, berlinSpring + 1, berlinSpring - day + 1, berlinAutumn,
          berlinSpring},
         {2026, 3, 28, 1, 59, 59}},
        {"another_zone_and_year_end",
         "America/New_York",
         {newYorkSpring - 1, newYorkSpring, 1767243599, 1767243600, newYorkSpring - hour},
         {2026, 3, 8, 1, 59, 59}},
        {"leap_second_of_a_right_zone",
         "right/Europe/Berlin",
         sweep(leapSecond - 90, leapSecond + 90, 1),
         {2017, 1, 1, 0, 58, 30}},
        {"before_1970", "Europe/Berlin", {-1, -hour, -day - 1, -2}, {1970, 1, 1, 0, 59, 59}},
    };
}

class LocalDatesTest : public ::testing::TestWithParam<DatesCase> {
protected:
    void SetUp() override {
        // A zone the C library cannot find is treated as UTC without an error, hence the check
        // before TZ is set. TZ belongs to the whole process, and tzset makes the library read it
        // again.
        const std::string zone = GetParam().zone;
        if (!std::filesystem::exists("/usr/share/zoneinfo/" + zone))
            GTEST_SKIP() << "no time zone " << zone << " on this machine";
        ::setenv("TZ", zone.c_str(), 1);
        ::tzset();
    }
    void TearDown() override {
        // The test main pins TZ to UTC.
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};

TEST_P(LocalDatesTest, EveryTimeIsWhatTheCLibraryGives) {
    const DatesCase& c = GetParam();
    // Must be fatal, as front() on an empty vector is undefined.
    ASSERT_FALSE(c.times.empty());
    EXPECT_EQ(toLocal(c.times.front()), c.first);
    // One object serves both passes, so the second starts with what the first left behind. A new
    // object for each time would test no reuse.
    LocalDates dates;
    for (const int pass : {1, 2})
        for (const std::int64_t t : c.times)
            EXPECT_EQ(dates.toLocal(t), toLocal(t)) << "at " << t << ", pass " << pass;
}

INSTANTIATE_TEST_SUITE_P(AroundChanges, LocalDatesTest, ::testing::ValuesIn(datesCases()),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace brevlane
