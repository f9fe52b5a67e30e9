#include "core/tree/IgnorePattern.h"

#include <gtest/gtest.h>

namespace brevlane {
namespace {

// One pattern line against paths below its file's folder (folders-only aside, which the rules
// in force apply).
struct PathCase {
    const char* line;
    const char* path;
    bool matches;
};

const PathCase pathCases[] = {
    // A name pattern matches at any depth, the name only.
    {"*.bak", "old.bak", true},
    {"*.bak", "a/b/old.bak", true},
    {"*.bak", "old.bak.txt", false},
    {"*.bak", "a.bak/x", false},
    // A leading or inner "/" anchors to the file's folder.
    {"/a.txt", "a.txt", true},
    {"/a.txt", "sub/a.txt", false},
    {"src/gen", "src/gen", true},
    {"src/gen", "lib/src/gen", false},
    {"src/*", "src/x", true},
    {"src/*", "src/x/y", false}, // "*" stays within a name
    // "**" across folders.
    {"**/deep", "deep", true},
    {"**/deep", "a/b/deep", true},
    {"a/**/b", "a/b", true},
    {"a/**/b", "a/x/y/b", true},
    {"a/**/b", "x/a/b", false},
    {"a/**", "a/x", true},
    {"a/**", "a/x/y", true},
    {"a/**", "a", false},
    {"a**b", "axxb", true}, // not a whole name: one star
    {"a**b", "ax/b", false},
    {"***/c", "c", true}, // a third star changes nothing
    {"***/c", "a/b/c", true},
    {"a/***", "a/x/y", true},
    {"**\\/c", "a/c", true}, // an escaped "/" is a "/"
    {"a\\/c", "a/c", true},
    {"a//c", "a/c", false}, // an empty name matches nothing
    {"\\/a", "a", false},
    // One character, sets, ranges, classes.
    {"?.txt", "a.txt", true},
    {"?.txt", "ab.txt", false},
    {"?.txt", "\xC3\xA9.txt", true},  // é is one character
    {"[\xC3\xA9]", "\xC3\xA9", true}, // a set of characters, not of bytes
    {"[abc].md", "b.md", true},
    {"[abc].md", "d.md", false},
    {"[!abc].md", "d.md", true},
    {"[^abc].md", "a.md", false},
    {"[a-c]x", "bx", true},
    {"[a-c]x", "dx", false},
    {"[]]", "]", true},
    {"[[:digit:]]*", "7days", true},
    {"[[:digit:]]*", "days7", false},
    // What git's matcher gives up on matches nothing.
    {"[x", "[x", false}, // a "[" never closed
    {"*[x", "a[x", false},
    {"x\\", "x\\", false}, // a lone "\" at the end
    {"[a\\", "[a\\", false},
    {"[[:foo:]]x", "ax", false}, // an unknown class
    // A class runs to the first "]", which must follow ":"; else "[" is a member.
    {"[[:a]b", "ab", true},
    {"[[:a]b", ":b", true},
    {"[[:a]b", "lb", false},
    {"a[[:space:]]b", "a\tb", true},
    {"a[[:space:]]b", "a\vb", false}, // git's space class has no vertical tab
    // A set may hold a "/" (which no name holds): the pattern is split around it.
    {"[x/[a-c]", "b", true},
    {"[x/[a-c]/d", "b/d", true},
    {"[x/[a-c]", "x", true},
    // Escapes, comments, blanks.
    {"\\#notes", "#notes", true},
    {"\\!important", "!important", true},
    {"trail\\ ", "trail ", true},
    {"trail   ", "trail", true},
    {"*.log\r", "app.log", true}, // a file saved with CR LF
    // The dot rule: names that start with ".".
    {".*", ".env", true},
    {".*", "a/.git", true},
    {".*", "a.env", false},
};

class PatternPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PatternPathTest, MatchesAsGitWould) {
    const PathCase& c = GetParam();
    const auto pattern = IgnorePattern::parse(c.line);
    ASSERT_TRUE(pattern.has_value()) << c.line;
    EXPECT_EQ(pattern->matchesPath(c.path), c.matches) << c.line << " vs " << c.path;
}

INSTANTIATE_TEST_SUITE_P(Table, PatternPathTest, ::testing::ValuesIn(pathCases));

TEST(IgnorePatternParse, LinesWithoutAPatternAreSkippedAndMarksAreRead) {
    for (const char* none : {"", "   ", "# comment", "!", "/", "!/"})
        EXPECT_FALSE(IgnorePattern::parse(none).has_value()) << '"' << none << '"';

    const auto negatedFolder = IgnorePattern::parse("!.well-known/");
    ASSERT_TRUE(negatedFolder);
    EXPECT_TRUE(negatedFolder->negated);
    EXPECT_TRUE(negatedFolder->foldersOnly);
    EXPECT_FALSE(negatedFolder->anchored); // a trailing "/" alone does not anchor

    const auto anchored = IgnorePattern::parse("/build/");
    ASSERT_TRUE(anchored);
    EXPECT_TRUE(anchored->anchored);
    EXPECT_TRUE(anchored->foldersOnly);
    EXPECT_FALSE(anchored->negated);
}

TEST(IgnorePatternParse, TextKeepsEveryPatternInOrder) {
    const auto patterns = parseIgnoreText("# top\r\n*.bak\r\n\r\n!keep.bak\nbuild/");
    ASSERT_EQ(patterns.size(), 3u);
    EXPECT_EQ(patterns[0].text, "*.bak");
    EXPECT_EQ(patterns[1].text, "!keep.bak");
    EXPECT_EQ(patterns[2].text, "build/");
}

TEST(IgnorePatternParse, AByteOrderMarkAtTheStartIsNotPartOfTheFirstRule) {
    const auto patterns = parseIgnoreText("\xEF\xBB\xBF*.bak\n\xEF\xBB\xBFx\n");
    ASSERT_EQ(patterns.size(), 2u);
    EXPECT_EQ(patterns[0].text, "*.bak");
    EXPECT_TRUE(patterns[0].matchesPath("secret.bak"));
    // Only the file's first bytes: elsewhere the mark is part of a name.
    EXPECT_EQ(patterns[1].text, "\xEF\xBB\xBFx");
}

} // namespace
} // namespace brevlane
