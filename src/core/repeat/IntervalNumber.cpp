/*
 * Turns an interval field's text into a whole number and back with integer arithmetic alone, so no
 * floating-point error can shift a half. The text is consumed from left to right, and its fraction
 * is reduced to two facts that settle the rounding. The sign is applied last.
 */
#include "core/repeat/IntervalNumber.h"

#include <cctype>

namespace brevlane {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Far above any counter, far below the overflow of the magnitude being built.
constexpr std::uint64_t magnitudeCap = std::uint64_t{1} << 62;

} // namespace

std::optional<std::int64_t> convertIntervalNumber(std::string_view text, std::int64_t lowest,
                                                  std::int64_t highest) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);

    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }

    std::uint64_t magnitude = 0;
    std::size_t i = 0;
    std::size_t digits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i, ++digits) {
        magnitude = magnitude * 10 + static_cast<unsigned>(text[i] - '0');
        if (magnitude > magnitudeCap) return std::nullopt;
    }

    // The fraction only decides the rounding: below a half, exactly a half, or above.
    int firstFractionDigit = 0;
    bool moreAfterFirst = false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (std::size_t f = 0; i < text.size() && isDigit(text[i]); ++i, ++f, ++digits) {
            if (f == 0)
                firstFractionDigit = text[i] - '0';
            else if (text[i] != '0')
                moreAfterFirst = true;
        }
    }
    // The count covers both sides of the point, so "5." and ".5" pass while "." and "-" fail; a
    // character left over, as in "1e3", is refused too.
    if (digits == 0 || i != text.size()) return std::nullopt;

    // Rounds the size without its sign, so "-3.5" gives -4 and "-2.5" gives -2, while "2.51" goes
    // up to 3.
    const bool roundUp = firstFractionDigit > 5 || (firstFractionDigit == 5 && moreAfterFirst) ||
                         (firstFractionDigit == 5 && !moreAfterFirst && magnitude % 2 == 1);
    if (roundUp) ++magnitude;

    const std::int64_t value =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    // Tested after rounding: with a highest of 32767, "32767.5" has become 32768 and is refused.
    if (value < lowest || value > highest) return std::nullopt;
    return value;
}

std::string writeIntervalNumber(std::int64_t number) {
    return std::to_string(number);
}

} // namespace brevlane
