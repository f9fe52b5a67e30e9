/*
 * These tests hold ignore rules, once turned into VBScript for a server-script page, to the
 * verdicts of the program's own matcher. Text patterns are parsed and added to a FolderRules for a
 * folder, and each resulting rule becomes a RegExp pattern that std::wregex runs over awkward
 * names. Two further tests fix the generated function text and the places where the page calls it.
 * Names are first turned into UTF-16 code units, because the generated patterns are written for an
 * engine that sees those and not bytes.
 */
#include "core/pages/ScriptRules.h"

#include "core/pages/ScriptPage.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <regex>

namespace brevlane {
namespace {

// The parsed list is shared and const, so the same one can be added to several FolderRules, as the
// matcher test does for five folders.
FolderRules::Patterns patterns(std::string_view text) {
    return std::make_shared<const std::vector<IgnorePattern>>(parseIgnoreText(text));
}

// A name as VBScript holds it: UTF-16 code units (std::wregex reads \uXXXX as one unit).
std::wstring utf16(std::string_view utf8) {
    // The input has to be well-formed UTF-8, as the lead byte alone decides how many bytes are
    // read.
    std::wstring out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask keeps the payload bits of the lead byte. For C3 A9 the length is 2 and the mask
        // 0x1F, which leaves 3; adding the six bits 0x29 of the second byte gives 0xE9.
        char32_t ch = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
            ch = (ch << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        // Characters above U+FFFF become a surrogate pair even where wchar_t could hold them
        // whole. F0 9F 98 80 is U+1F600: 0xF600 remains after the subtraction, which gives D83D
        // and DE00.
        if (ch >= 0x10000) {
            out += static_cast<wchar_t>(0xD800 + ((ch - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((ch - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(ch);
        }
    }
    return out;
}

// Widening char by char is enough for a pattern made of ASCII; names with other characters go
// through utf16 instead.
std::wstring wide(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// Each rule's RegExp pattern, run by an ECMAScript engine as the server runs it, must say what
// the program's own matcher says, for every name, in folders at several depths.
TEST(ScriptRules, EachPatternAgreesWithTheMatcherOnEveryName) {
    // The list mixes negation, folder-only and anchored patterns, ** at the start, middle and end,
    // character classes, escapes, and the odd ends: a bracket that is never closed and a trailing
    // backslash.
    const auto file = patterns("*.bak\n!keep.bak\nbuild/\n/top.txt\nsrc/**/deep\nlogs/**\n"
                               "?.md\n[a-c]*.c\n[!x]y\n\\#hash\n**/gen\nr\xC3\xA9sum\xC3\xA9.*\n"
                               "a\"b%>c\n(x)+.txt\n[x\nx\\\n[[:space:]]z\n");
    // The name with a line break falls under *.bak as well. A RegExp dot stops at a line break, so
    // a pattern built with it would disagree with the matcher here.
    const char* names[] = {
        "old.bak",
        "keep.bak",
        "build",
        "top.txt",
        "deep",
        "gen",
        "a.md",
        "ab.md",
        "\xC3\xA9.md",
        "b.c",
        "d.c",
        "ay",
        "xy",
        "#hash",
        "hash",
        "r\xC3\xA9sum\xC3\xA9.pdf",
        "resume.pdf",
        "a\"b%>c",
        "(x)+.txt",
        "xx.txt",
        "\xF0\x9F\x98\x80.md",
        "line\nbreak.bak",
        "[x",
        "x\\",
        "\tz",
        "\vz",
        "",
    };
    for (const char* below : {"", "src/", "src/lib/", "logs/", "logs/old/"}) {
        FolderRules rules;
        rules.add(file, below);
        for (const FolderRules::Rule& rule : rules.rules()) {
            const std::string pattern = scriptRulePattern(rule);
            // Letters, digits and escapes only: nothing a literal or the page could take in.
            EXPECT_EQ(pattern.find_first_of("\"%<>\r\n"), std::string::npos) << pattern;
            const std::wregex server(wide(pattern), std::regex::ECMAScript);
            for (const char* name : names) {
                // Only the name test is compared. Whether a rule lists or hides, and whether it is
                // for folders alone, stands beside the pattern in the generated array and plays no
                // part here.
                const bool ours = rule.anyName || std::ranges::any_of(rule.names, [&](auto glob) {
                                      return glob->matches(name);
                                  });
                // regex_search accepts a match anywhere in the name, so the pattern has to carry
                // its own ^ and $ to cover the whole of it.
                EXPECT_EQ(std::regex_search(utf16(name), server), ours)
                    << "pattern " << pattern << " name " << name << " below " << below;
            }
        }
    }
}

TEST(ScriptRules, TheFunctionHoldsTheRulesAsDataInOrder) {
    FolderRules rules;
    rules.add(patterns(".*"), "");
    rules.add(patterns("build/\n!.well-known/\n"), "");
    // Each inner array holds the pattern, the verdict and whether the rule is for folders alone.
    // The loop runs backwards, so the last rule that fits decides: a folder .well-known meets the
    // third rule and is listed, while a file of that name skips it and is hidden by the first. A
    // file named build skips the second rule, fits no other and stays listed.
    EXPECT_EQ(scriptRulesFunction(rules),
              "Function BrevlaneListed(sName, bFolder)\r\n"
              "Dim aRules, oPattern, i\r\n"
              "BrevlaneListed = True\r\n"
              "If sName = \".brevlaneignore\" Then\r\n"
              "BrevlaneListed = False\r\n"
              "Exit Function\r\n"
              "End If\r\n"
              "aRules = Array(Array(\"^\\x2E[\\s\\S]*$\", False, False), "
              "Array(\"^build$\", False, True), Array(\"^\\x2Ewell\\x2Dknown$\", True, True))\r\n"
              "Set oPattern = New RegExp\r\n"
              "For i = UBound(aRules) To 0 Step -1\r\n"
              "If bFolder Or Not aRules(i)(2) Then\r\n"
              "oPattern.Pattern = aRules(i)(0)\r\n"
              "If oPattern.Test(sName) Then\r\n"
              "BrevlaneListed = aRules(i)(1)\r\n"
              "Exit Function\r\n"
              "End If\r\n"
              "End If\r\n"
              "Next\r\n"
              "End Function");
}

// The page tests each folder and each file before its row; a file's type test keeps its own
// brackets, since "Or" binds looser than "And".
TEST(ScriptRules, ThePageWrapsEachRowInTheTest) {
    PageSettings page;
    // The types are given as TXT, PDF, but the page's test below names PDF first: the order of the
    // setting does not carry over.
    page.FileList = {"TXT", "PDF"};
    FolderRules rules;
    rules.add(patterns(".*"), "");
    const std::string text =
        scriptPageText(page, "/site/docs/", "index", "asp", true, true, DateShown::Created, &rules);
    // The function has to stand outside the loops that call it, here directly after the page's
    // first declaration.
    EXPECT_NE(text.find("Dim sLoc\r\nFunction BrevlaneListed(sName, bFolder)\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("For Each objItem In objRootFolder.SubFolders\r\n"
                        "If BrevlaneListed(objItem.Name, True) Then%>"),
              std::string::npos);
    EXPECT_NE(text.find("<%End If\r\nNext\r\n"), std::string::npos);
    EXPECT_NE(text.find("If BrevlaneListed(objItem.Name, False) And "
                        "(UCase(objFSO.GetExtensionName(objItem.Name)) = UCase(\"PDF\") Or "
                        "UCase(objFSO.GetExtensionName(objItem.Name)) = UCase(\"TXT\") ) Then %>"),
              std::string::npos)
        << text;
    // Without rules the page is what it always was.
    EXPECT_EQ(scriptPageText(page, "/site/docs/", "index", "asp", true, true).find("Brevlane"),
              std::string::npos);
}

} // namespace
} // namespace brevlane
