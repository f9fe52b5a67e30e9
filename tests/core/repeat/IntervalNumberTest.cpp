/*
 * Pins down how interval texts become counter values and back. The two conversion tests run tables
 * of text, expected value and allowed range through convertIntervalNumber, where no value means
 * refusal; the first covers syntax and rounding, the second the limits. The last test writes
 * numbers as text and closes the loop with a converted value.
 */
#include "core/repeat/IntervalNumber.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

namespace brevlane {
namespace {

// Kept as 64-bit values so that they can serve as the converter's limits and be compared with its
// 64-bit result without narrowing.
constexpr std::int64_t int16Low = std::numeric_limits<std::int16_t>::min();
constexpr std::int64_t int16High = std::numeric_limits<std::int16_t>::max();
constexpr std::int64_t int32Low = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t int32High = std::numeric_limits<std::int32_t>::max();

struct ConversionCase {
    const char* text;
    std::optional<std::int64_t> expected;
    // A row that names no limits gets the 32-bit range.
    std::int64_t lowest = int32Low;
    std::int64_t highest = int32High;
};

TEST(IntervalNumberTest, ReadsPlainDecimalsRoundingHalfToEven) {
    // A tie goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, but a single digit past
    // the tie decides it, as 2.5001 gives 3. The last row has more digits than 64 bits can hold,
    // so overflow while reading must also end in refusal.
    const ConversionCase cases[] = {
        {.text = "", .expected = std::nullopt},
        {.text = " 007 ", .expected = 7},
        {.text = "\t12\t", .expected = 12},
        {.text = "2.5", .expected = 2},
        {.text = "3.5", .expected = 4},
        {.text = "2.500", .expected = 2},
        {.text = "2.5001", .expected = 3},
        {.text = "2.49999", .expected = 2},
        {.text = "0.5", .expected = 0},
        {.text = "1.5", .expected = 2},
        {.text = ".5", .expected = 0},
        {.text = ".51", .expected = 1},
        {.text = "5.", .expected = 5},
        {.text = "-5", .expected = -5},
        {.text = "+4", .expected = 4},
        {.text = "-2.5", .expected = -2},
        {.text = "-3.5", .expected = -4},
        {.text = "-0.4", .expected = 0},
        {.text = "abc", .expected = std::nullopt},
        {.text = "12abc", .expected = std::nullopt},
        {.text = "1e3", .expected = std::nullopt},
        {.text = "0x10", .expected = std::nullopt},
        {.text = "1,5", .expected = std::nullopt},
        {.text = "1 2", .expected = std::nullopt},
        {.text = "- 5", .expected = std::nullopt},
        {.text = ".", .expected = std::nullopt},
        {.text = "-", .expected = std::nullopt},
        {.text = "  ", .expected = std::nullopt},
        {.text = "99999999999999999999999", .expected = std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(convertIntervalNumber(c.text, c.lowest, c.highest), c.expected)
            << "\"" << c.text << "\"";
}

TEST(IntervalNumberTest, RefusesValuesOutsideTheCounterInsteadOfWrapping) {
    // The range applies to the rounded value: 32767.5 ties to the even 32768 and is refused, while
    // 32767.4 becomes 32767 and fits. Cut to the counter's width, 65536 and 4294967296 would turn
    // into 0.
    const ConversionCase cases[] = {
        {.text = "32767", .expected = 32767, .lowest = int16Low, .highest = int16High},
        {.text = "32768", .expected = std::nullopt, .lowest = int16Low, .highest = int16High},
        {.text = "32767.5", .expected = std::nullopt, .lowest = int16Low, .highest = int16High},
        {.text = "32767.4", .expected = 32767, .lowest = int16Low, .highest = int16High},
        {.text = "-32768", .expected = -32768, .lowest = int16Low, .highest = int16High},
        {.text = "-32769", .expected = std::nullopt, .lowest = int16Low, .highest = int16High},
        {.text = "65536", .expected = std::nullopt, .lowest = int16Low, .highest = int16High},
        {.text = "2147483647", .expected = int32High},
        {.text = "2147483648", .expected = std::nullopt},
        {.text = "-2147483648", .expected = int32Low},
        {.text = "4294967296", .expected = std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(convertIntervalNumber(c.text, c.lowest, c.highest), c.expected)
            << "\"" << c.text << "\"";
}

TEST(IntervalNumberTest, WritesPlainDecimal) {
    EXPECT_EQ(writeIntervalNumber(0), "0");
    EXPECT_EQ(writeIntervalNumber(7), "7");
    EXPECT_EQ(writeIntervalNumber(-5), "-5");
    // The text rounds to zero, which must be written without a minus sign.
    EXPECT_EQ(writeIntervalNumber(*convertIntervalNumber("-0.4", int16Low, int16High)), "0");
}

} // namespace
} // namespace brevlane
