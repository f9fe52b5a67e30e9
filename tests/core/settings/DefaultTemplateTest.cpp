#include "core/settings/DefaultTemplate.h"

#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace brevlane {
namespace {

std::vector<std::string> crlfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start)); // an unterminated last line
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

TEST(DefaultTemplate, EndIsTheThreeClosingTagsWithCrLf) {
    EXPECT_EQ(defaultHtmlEnd(), "</TABLE>\r\n</BODY>\r\n</HTML>\r\n");
    EXPECT_EQ(defaultHtmlEnd().size(), 28u);
}

TEST(DefaultTemplate, EveryLineOfTheStartEndsWithCrLf) {
    const std::string& start = defaultHtmlStart();
    ASSERT_TRUE(start.ends_with("</TR>\r\n"));
    for (std::size_t i = 0; i < start.size(); ++i) {
        if (start[i] == '\n') {
            EXPECT_EQ(start[i - 1], '\r') << "bare LF at " << i;
        }
        if (start[i] == '\r') {
            EXPECT_EQ(start[i + 1], '\n') << "bare CR at " << i;
        }
    }
}

TEST(DefaultTemplate, StartHasItsPartsInOrder) {
    const auto lines = crlfLines(defaultHtmlStart());
    ASSERT_GE(lines.size(), 20u);
    EXPECT_EQ(lines[0], "<HTML>");
    EXPECT_EQ(lines[1], "<HEAD>");
    EXPECT_EQ(lines[2], "<SCRIPT Language = \"JavaScript\">");
    // From the end of the script on, every line is fixed text.
    const std::vector<std::string> tail{
        "</SCRIPT>",
        "<TITLE>SGenerated</TITLE>",
        "</HEAD>",
        "<BODY bgcolor=\"#FFFFFF\" text=\"#000000\">",
        "",
        "<STYLE>",
        "TD.info {BORDER-LEFT: none; BORDER-RIGHT: none; BORDER-TOP: none;}",
        "TABLE.currTable {BORDER: none;}",
        "</STYLE>",
        "",
        "<TABLE Class=\"currTable\" id=\"List\" width=100% border=1 cellspacing=0 cellpadding=3>",
        "<TR>",
        "\t<TD Class=\"info\"><A HREF=JavaScript:splitRows(0,\"List\",1)><B>File Name</B></A></TD>",
        "\t<TD Class=\"info\"><A HREF=JavaScript:splitRows(1,\"List\",1)><B>File Size</B></A></TD>",
        "\t<TD Class=\"info\"><A HREF=JavaScript:splitRows(2,\"List\",1)><B>File Date</B></A></TD>",
        "</TR>",
    };
    const std::vector<std::string> last(lines.end() - static_cast<long>(tail.size()), lines.end());
    EXPECT_EQ(last, tail);
}

TEST(DefaultTemplate, ScriptNamesItsFunctionsVariablesAndLiterals) {
    const std::string& start = defaultHtmlStart();
    for (const char* piece : {"var g_iCol;",
                              "var g_iLastCol = -1;",
                              "var g_iSortDir = 1;",
                              "function dates(datea, dateb)",
                              "function splitRows(iCol, sTable, iStart)",
                              "function sortTable(iCol, sTable, iStart, iEnd)",
                              "function sortCompareFirstCol(val1, val2)",
                              "function sortCompareSecondCol(val1, val2)",
                              "function sortCompareThirdCol(val1, val2)",
                              "function RowClick(sID)",
                              "function RowHover(sID)",
                              "function RowOut(sID)",
                              "substring(6,10)",
                              "substring(0,2)",
                              "substring(3,5)",
                              "\"Folder\"",
                              "sTempLCol",
                              "sTempDir",
                              "iEnd",
                              "\"#D9E1E6\"",
                              "\"#FBF7E1\"",
                              "\"#B3C4CC\"",
                              "\"#F4EAB0\"",
                              "doselect",
                              "document.all",
                              "\"tbody\"",
                              "\"List\""}) {
        EXPECT_NE(start.find(piece), std::string::npos) << piece;
    }
}

} // namespace
} // namespace brevlane
