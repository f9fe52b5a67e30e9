#include "core/checksums/Sha256SumsText.h"

#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace brevlane {
namespace {

using testing::runTool;
using testing::TempDir;

// Names anyone who can upload may choose, each a case of the escaping rules.
const std::vector<std::string> hostileNames = {
    "plain.txt",           "two  spaces and trailing ",
    " leading space",      "back\\slash",
    "\\leading backslash", "line\nfeed",
    "\nleading line feed", "carriage\rreturn",
    "all\\three\r\n",      "tab\there",
    "caf\xe9 (not UTF-8)", "caf\xc3\xa9 (UTF-8)",
    "*star first",         "-",
    "-dash first",         "ends with backslash\\",
    "OK: FAILED",
};

std::string contentOf(std::size_t index) {
    return "content " + std::to_string(index) + "\n";
}

class Sha256SumsTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (std::size_t i = 0; i < hostileNames.size(); ++i)
            dir.writeFile(hostileNames[i], contentOf(i));
    }

    static SumsEntry entryFor(std::size_t index) {
        const auto digest = sha256Of(contentOf(index));
        EXPECT_TRUE(digest.has_value());
        return SumsEntry{hostileNames[index], digest.value_or(Sha256Digest{})};
    }

    static std::vector<SumsEntry> allEntries() {
        std::vector<SumsEntry> entries;
        for (std::size_t i = 0; i < hostileNames.size(); ++i)
            entries.push_back(entryFor(i));
        return entries;
    }

    TempDir dir;
};

// Each line is the one sha256sum prints for the file (a bare "-" being its standard input, the
// file is named "./-", as it must be given to any tool).
TEST_F(Sha256SumsTextTest, linesEqualWhatSha256sumPrints) {
    for (std::size_t i = 0; i < hostileNames.size(); ++i) {
        const std::string& name = hostileNames[i];
        const std::string argument = name == "-" ? "./-" : name;
        const auto tool = runTool(dir.path(), {"sha256sum", "--", argument});
        ASSERT_EQ(tool.exitCode, 0) << name;
        EXPECT_EQ(sha256SumsLine(entryFor(i)), tool.out) << name;
    }
}

TEST_F(Sha256SumsTextTest, sha256sumCheckPassesOnTheText) {
    dir.writeFile("SHA256SUMS", sha256SumsText(allEntries()));

    const auto check = runTool(dir.path(), {"sha256sum", "--check", "--strict", "SHA256SUMS"});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    // One line per file, each saying OK (the tool escapes names in its answers too).
    std::size_t okLines = 0;
    for (std::size_t at = 0; (at = check.out.find(": OK\n", at)) != std::string::npos; ++at)
        ++okLines;
    EXPECT_EQ(okLines, hostileNames.size()) << check.out;
}

// The check must fail when a file differs from its line: a text that names the files wrongly
// would pass only by checking nothing.
TEST_F(Sha256SumsTextTest, sha256sumCheckFailsForAnAlteredFile) {
    dir.writeFile("SHA256SUMS", sha256SumsText(allEntries()));
    for (const std::string& name : {std::string("line\nfeed"), std::string("all\\three\r\n"),
                                    std::string("-"), std::string("carriage\rreturn")}) {
        const std::string path = dir / name;
        const std::string before = testing::readFile(path);
        dir.writeFile(name, "altered");
        const auto check = runTool(dir.path(), {"sha256sum", "--check", "SHA256SUMS"});
        EXPECT_EQ(check.exitCode, 1) << name;
        EXPECT_NE(check.out.find(": FAILED\n"), std::string::npos) << name << check.out;
        dir.writeFile(name, before);
    }
}

TEST(Sha256SumsText, keepsTheOrderGiven) {
    const Sha256Digest zero{};
    const SumsEntry entries[] = {{"b", zero}, {"a", zero}};
    const std::string digits(64, '0');
    EXPECT_EQ(sha256SumsText(entries), digits + "  b\n" + digits + "  a\n");
    EXPECT_EQ(sha256SumsText({}), "");
}

} // namespace
} // namespace brevlane
