#include "cli/TerminalEscape.h"

#include <gtest/gtest.h>

namespace brevlane {
namespace {

TEST(TerminalEscape, ControlsAndForeignBytesAreShownEscaped) {
    using namespace std::string_literals;
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain/name.txt", "plain/name.txt"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x81", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x81"},
        {"x\033[2J\033]0;owned\a", R"(x\033[2J\033]0;owned\a)"},
        {"a\tb\nc\rd\be\vf\fg", R"(a\tb\nc\rd\be\vf\fg)"},
        {"nul\0here"s, R"(nul\000here)"},
        {"del\x7f", R"(del\177)"},
        {"back\\slash", R"(back\\slash)"},
        // C1 controls in UTF-8: U+009B is a control sequence introducer.
        {"c1\xc2\x9b"
         "2J",
         R"(c1\302\2332J)"},
        {"nbsp\xc2\xa0", "nbsp\xc2\xa0"},
        // Bytes that are not UTF-8: a lone high byte, a cut sequence, an overlong slash, a
        // surrogate, and a code point beyond U+10FFFF.
        {"\x9b"
         "2J",
         R"(\2332J)"},
        {"cut\xe2\x82", R"(cut\342\202)"},
        {"\xc0\xaf", R"(\300\257)"},
        {"\xed\xa0\x80", R"(\355\240\200)"},
        {"\xf4\x90\x80\x80", R"(\364\220\200\200)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(escapeForTerminal(c.text), c.shown) << c.shown;
}

} // namespace
} // namespace brevlane
