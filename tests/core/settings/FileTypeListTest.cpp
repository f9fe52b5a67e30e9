#include "core/settings/FileTypeList.h"

#include <gtest/gtest.h>

namespace brevlane {
namespace {

TEST(FileTypeList, AddFollowsItsRule) {
    const struct {
        std::string typed;
        std::vector<std::string> stored; // what the list holds after Add on an empty list
        std::string boxAfter;
    } cases[] = {
        {".txt", {"txt"}, ""},
        {"tar.gz", {"targz"}, ""},
        {".", {""}, ""},
        {"...", {""}, ""},
        {" txt", {" txt"}, ""},
        {"TXT", {"TXT"}, ""},
        {"Blank to list all files", {"Blank to list all files"}, ""},
        {"blank to list all files.", {"blank to list all files"}, ""},
        {"blank to list all files", {}, "blank to list all files"},
        {"", {}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> list;
        std::string box = c.typed;
        addFileType(list, box);
        EXPECT_EQ(list, c.stored) << c.typed;
        EXPECT_EQ(box, c.boxAfter) << c.typed;
    }
}

TEST(FileTypeList, AddKeepsRepeats) {
    std::vector<std::string> list;
    for (std::string box : {"txt", "txt", "TXT"})
        addFileType(list, box);
    EXPECT_EQ(list, (std::vector<std::string>{"txt", "txt", "TXT"}));
}

TEST(FileTypeList, ListIsSplitAtEveryCommaAndAddedPieceByPiece) {
    const struct {
        std::string line;
        std::vector<std::string> stored;
        std::string boxAfter;
    } cases[] = {
        {"htm, pdf", {"htm", "pdf"}, ""},
        {"  .txt,tar.gz", {"txt", "targz"}, ""},
        {"a,,b", {"a", "b"}, ""},
        {"blank to list all files", {}, "blank to list all files"},
        {"txt, blank to list all files", {"txt"}, "blank to list all files"},
        {"x ,", {"x "}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> list;
        std::string box = "typed";
        addFileTypeList(list, box, c.line);
        EXPECT_EQ(list, c.stored) << c.line;
        EXPECT_EQ(box, c.boxAfter) << c.line;
    }
}

TEST(FileTypeList, FilterComparesExtensionsWithoutRegardToCase) {
    const struct {
        std::vector<std::string> list;
        std::string name;
        bool passes;
    } cases[] = {
        {{}, "anything.bin", true},      {{}, "README", true},       {{"htm"}, "a.htm", true},
        {{"htm"}, "B.HTM", true},        {{"htm"}, "a.html", false}, {{"htm"}, "README", false},
        {{"htm", "HTM"}, "x.Htm", true}, {{""}, "README", true},     {{""}, "name.", true},
        {{""}, "a.txt", false},          {{"gz"}, "a.tar.gz", true}, {{"targz"}, "a.tar.gz", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileTypeFilter(c.list).passes(c.name), c.passes) << c.name;
}

} // namespace
} // namespace brevlane
