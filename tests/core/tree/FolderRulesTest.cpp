/*
 * Parses ignore text, adds it to a FolderRules together with the tested folder's path below the
 * ignore file, and asks whether single names in that folder are left out. The expectations cover
 * anchoring, order of rules, folders-only rules and the ignore file's own name.
 */
#include "core/tree/TreeRules.h"

#include <gtest/gtest.h>

namespace brevlane {
namespace {

FolderRules::Patterns patterns(std::string_view text) {
    return std::make_shared<const std::vector<IgnorePattern>>(parseIgnoreText(text));
}

// The rules in force in a folder two levels below a file, as the walk meets its entries.
TEST(FolderRules, AnchoredPatternsAreReducedToTheFolderTheyAreTestedIn) {
    const auto file = patterns("/src/gen\nsrc/**/deep\na/b/c\n");
    FolderRules inSrc;
    inSrc.add(file, "src/");
    EXPECT_TRUE(inSrc.excluded("gen", true));
    EXPECT_TRUE(inSrc.excluded("deep", true));
    EXPECT_FALSE(inSrc.excluded("c", false));

    FolderRules inSrcLib;
    inSrcLib.add(file, "src/lib/");
    EXPECT_FALSE(inSrcLib.excluded("gen", true));
    EXPECT_TRUE(inSrcLib.excluded("deep", true));
    // Only the two patterns that can still match are kept.
    EXPECT_EQ(inSrcLib.rules().size(), 1u);
}

TEST(FolderRules, TheLastMatchDecidesAndFoldersOnlyRulesPassFiles) {
    FolderRules rules;
    rules.add(patterns(".*"), "");
    // Added after ".*", so "!.well-known/" wins for a folder of that name; it passes a file, for
    // which ".*" still decides.
    rules.add(patterns("build/\n*.log\n!keep.log\n!.well-known/\n"), "");
    const struct {
        const char* name;
        bool folder;
        bool excluded;
    } cases[] = {
        {".env", false, true},      {".well-known", true, false}, {".well-known", false, true},
        {"build", true, true},      {"build", false, false},      {"app.log", false, true},
        {"keep.log", false, false}, {"a.txt", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rules.excluded(c.name, c.folder), c.excluded) << c.name << " folder " << c.folder;
}

TEST(FolderRules, TheIgnoreFileIsNeverListedWhateverTheRules) {
    FolderRules none;
    EXPECT_TRUE(none.excluded(".brevlaneignore", false));
    FolderRules reincluding;
    // "!*" would bring back every name if the rules alone decided.
    reincluding.add(patterns("!.brevlaneignore\n!*\n"), "");
    EXPECT_TRUE(reincluding.excluded(".brevlaneignore", false));
}

} // namespace
} // namespace brevlane
