/*
 * Converts between seconds since the epoch and the date texts S3 uses. The two parsers walk the
 * text with a shared position that small helpers move forward piece by piece, and both finish in
 * `secondsOf`, which checks the ranges. Text that departs from the expected form gives nothing
 * rather than a guess.
 */
#include "core/bucket/S3Times.h"

#include <array>
#include <charconv>
#include <chrono>

namespace brevlane {

namespace {

// Reads exactly `width` digits at `at` and moves past them.
std::optional<int> digits(std::string_view text, std::size_t& at, std::size_t width) {
    if (at + width > text.size()) return std::nullopt;
    int value = 0;
    auto [end, error] = std::from_chars(text.data() + at, text.data() + at + width, value);
    // Stopping early, as at "1a" for width 2, is a failure, and `at` then stays where it was.
    if (error != std::errc() || end != text.data() + at + width) return std::nullopt;
    at += width;
    return value;
}

// `at` must not lie past the end, or `substr` throws. The parsers keep to this by moving only over
// text already matched. A failed match leaves `at` alone, so a caller can test for an optional
// part.
bool literal(std::string_view text, std::size_t& at, std::string_view expected) {
    if (text.substr(at, expected.size()) != expected) return false;
    at += expected.size();
    return true;
}

std::optional<std::int64_t> secondsOf(int year, int month, int day, int hour, int minute,
                                      int second) {
    using namespace std::chrono;
    year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                        std::chrono::day{static_cast<unsigned>(day)}};
    // `ok` refuses days the month doesn't have, such as 30 February. Second 60 is let through for
    // leap seconds and counts as the first second of the next minute.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    std::int64_t days = sys_days{date}.time_since_epoch().count();
    // 1970-01-02 00:00:01 is 1 * 86400 + 1 = 86401.
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

} // namespace

std::string amzDate(std::int64_t seconds) {
    using namespace std::chrono;
    sys_seconds time{std::chrono::seconds{seconds}};
    // Rounding down, not towards zero, keeps the time of day from going negative before 1970: -1
    // falls on 31 December 1969 at 23:59:59.
    auto day = floor<days>(time);
    year_month_day date{day};
    hh_mm_ss clock{time - day};
    std::array<char, 32> text{};
    auto put = [&](std::size_t at, long value, int width) {
        // Digits are filled from the right, so short values get leading zeros: 5 in width 2
        // becomes "05".
        for (int i = width - 1; i >= 0; --i, value /= 10)
            text[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    };
    put(0, static_cast<int>(date.year()), 4);
    put(4, static_cast<long>(static_cast<unsigned>(date.month())), 2);
    put(6, static_cast<long>(static_cast<unsigned>(date.day())), 2);
    text[8] = 'T';
    put(9, clock.hours().count(), 2);
    put(11, clock.minutes().count(), 2);
    put(13, static_cast<long>(clock.seconds().count()), 2);
    text[15] = 'Z';
    // Eight date digits, "T", six time digits and "Z" make 16; the signer takes the first eight as
    // the day.
    return std::string(text.data(), 16);
}

std::optional<std::int64_t> parseIsoTime(std::string_view text) {
    std::size_t at = 0;
    auto year = digits(text, at, 4);
    if (!year || !literal(text, at, "-")) return std::nullopt;
    auto month = digits(text, at, 2);
    if (!month || !literal(text, at, "-")) return std::nullopt;
    auto day = digits(text, at, 2);
    if (!day || !literal(text, at, "T")) return std::nullopt;
    auto hour = digits(text, at, 2);
    if (!hour || !literal(text, at, ":")) return std::nullopt;
    auto minute = digits(text, at, 2);
    if (!minute || !literal(text, at, ":")) return std::nullopt;
    auto second = digits(text, at, 2);
    if (!second) return std::nullopt;
    // The fraction may have any number of digits, but a "." with none is refused.
    if (literal(text, at, ".")) {
        std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        if (at == start) return std::nullopt;
    }
    if (!literal(text, at, "Z") || at != text.size()) return std::nullopt;
    return secondsOf(*year, *month, *day, *hour, *minute, *second);
}

std::optional<std::int64_t> parseHttpDate(std::string_view text) {
    static constexpr std::array<std::string_view, 12> months{
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::size_t at = 0;
    // The weekday is redundant; only its shape is checked.
    if (text.size() < 5 || text[3] != ',' || text[4] != ' ') return std::nullopt;
    at = 5;
    auto day = digits(text, at, 2);
    if (!day || !literal(text, at, " ")) return std::nullopt;
    int month = 0;
    // The match is case-sensitive; "Oct" is at index 9 and gives month 10. Zero remains when no
    // name fits.
    for (std::size_t i = 0; i < months.size(); ++i)
        if (text.substr(at, 3) == months[i]) month = static_cast<int>(i) + 1;
    if (month == 0) return std::nullopt;
    at += 3;
    if (!literal(text, at, " ")) return std::nullopt;
    auto year = digits(text, at, 4);
    if (!year || !literal(text, at, " ")) return std::nullopt;
    auto hour = digits(text, at, 2);
    if (!hour || !literal(text, at, ":")) return std::nullopt;
    auto minute = digits(text, at, 2);
    if (!minute || !literal(text, at, ":")) return std::nullopt;
    auto second = digits(text, at, 2);
    // The text must end right after the zone, so trailing characters are refused.
    if (!second || !literal(text, at, " GMT") || at != text.size()) return std::nullopt;
    return secondsOf(*year, month, *day, *hour, *minute, *second);
}

} // namespace brevlane
