/*
 * Pins the exact text that pages get for JSON strings and for UTC times. The JSON tests pass raw
 * bytes through json() and compare the result with two tables, one for valid text and its escapes,
 * one for bytes that are not UTF-8. The time test sends each count of seconds since 1970 through
 * the long, the short and the appending form, then tries both ends of the integer range.
 */
#include "core/pages/JsonString.h"
#include "core/pages/UtcTime.h"

#include <gtest/gtest.h>
#include <limits>

namespace brevlane {
namespace {

std::string json(std::string_view bytes) {
    std::string out;
    appendJsonString(out, bytes);
    return out;
}

TEST(JsonString, EscapesWhatJsonAndMarkupNeedAndKeepsValidUtf8) {
    // The case with control bytes gives its length, 16, because a string_view made from the
    // pointer alone would end at the NUL. DEL (0x7f) is escaped along with the bytes below 0x20.
    const struct {
        std::string_view bytes;
        std::string_view want;
    } cases[] = {
        {"plain.txt", R"("plain.txt")"},
        {"", R"("")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {std::string_view("nul\0tab\tnl\ncr\r\x1f\x7f", 16),
         R"("nul\u0000tab\u0009nl\u000acr\u000d\u001f\u007f")"},
        {"<img src=x onerror=alert(1)>&amp;",
         R"("\u003cimg src=x onerror=alert(1)\u003e\u0026amp;")"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x81",
         "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x81\""},
        {"\xef\xbf\xbf\xf4\x8f\xbf\xbf", "\"\xef\xbf\xbf\xf4\x8f\xbf\xbf\""}, // U+FFFF, U+10FFFF
    };
    for (const auto& c : cases)
        EXPECT_EQ(json(c.bytes), c.want) << c.bytes;
}

TEST(JsonString, WritesEachByteOutsideValidUtf8AsASurrogateEscape) {
    const struct {
        std::string_view bytes;
        std::string_view want;
        const char* why;
    } cases[] = {
        {"a\xff"
         "b",
         R"("a\udcffb")", "a byte that never starts UTF-8"},
        {"\x80", R"("\udc80")", "a continuation byte on its own"},
        {"\xc0\xaf", R"("\udcc0\udcaf")", "an overlong slash"},
        {"\xe0\x80\xaf", R"("\udce0\udc80\udcaf")", "an overlong three-byte form"},
        {"\xed\xa0\x80", R"("\udced\udca0\udc80")", "an encoded surrogate"},
        {"\xf4\x90\x80\x80", R"("\udcf4\udc90\udc80\udc80")", "above U+10FFFF"},
        {"x\xe2\x82", R"("x\udce2\udc82")", "cut short at the end"},
        {"\xe2\x82"
         "A\xc3\xa9",
         "\"\\udce2\\udc82A\xc3\xa9\"", "cut short before valid text"},
        {"\xc3\xa9\xc3", "\"\xc3\xa9\\udcc3\"", "a valid character, then a lone lead byte"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json(c.bytes), c.want) << c.why;
}

TEST(UtcTime, WritesIso8601ForAnyTime) {
    // -1 must round down into the day before 1970, not toward zero. 3'723 is 1 h 2 min 3 s, added
    // to a 29 February. The last four cases sit one second to either side of the range of plain
    // four-digit years.
    const struct {
        std::int64_t seconds;
        std::string_view full;
        std::string_view minutes;
    } cases[] = {
        {0, "1970-01-01T00:00:00Z", "1970-01-01T00:00Z"},
        {-1, "1969-12-31T23:59:59Z", "1969-12-31T23:59Z"},
        {951'782'400 + 3'723, "2000-02-29T01:02:03Z", "2000-02-29T01:02Z"},
        {1'796'119'200, "2026-12-01T10:00:00Z", "2026-12-01T10:00Z"},
        {253'402'300'800, "+10000-01-01T00:00:00Z", "+10000-01-01T00:00Z"},
        {-62'167'219'201, "-0001-12-31T23:59:59Z", "-0001-12-31T23:59Z"},
        {253'402'300'799, "9999-12-31T23:59:59Z", "9999-12-31T23:59Z"},
        {-62'167'219'200, "0000-01-01T00:00:00Z", "0000-01-01T00:00Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utcSeconds(c.seconds), c.full) << c.seconds;
        EXPECT_EQ(utcMinutes(c.seconds), c.minutes) << c.seconds;
        // Put after what a page already holds, the same text.
        std::string page = "<time datetime=\"";
        appendUtcMinutes(page, c.seconds);
        EXPECT_EQ(page, "<time datetime=\"" + std::string(c.minutes)) << c.seconds;
    }
    // The far ends of what a file system could report still give a date, not garbage.
    for (const std::int64_t extreme :
         {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()})
        EXPECT_TRUE(utcSeconds(extreme).ends_with("Z")) << extreme;
}

} // namespace
} // namespace brevlane
