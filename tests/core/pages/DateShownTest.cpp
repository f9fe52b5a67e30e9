/*
 * Builds page texts from fixed entries and settings and checks which time their date cells show.
 * The static page tests blank the surrounding markup so that a cell or a whole row can be compared
 * exactly. The script page test compares whole pages, deriving the one expected for modified times
 * from the one for created times.
 */
#include "core/pages/ScriptPage.h"
#include "core/pages/StaticPage.h"

#include <gtest/gtest.h>

namespace brevlane {
namespace {

constexpr std::int64_t march5th2021 = 1614902400;   // 2021-03-05T00:00:00Z
constexpr std::int64_t january2nd2020 = 1577923200; // 2020-01-02T00:00:00Z

// One file made on one day and changed on another, at a time of day.
FolderEntries copiedFile() {
    Entry file;
    file.name = "copied.txt";
    file.size = 3;
    file.created = march5th2021;
    // The time of day is 13:07:59, so the expected 13:07Z also shows that seconds are cut off and
    // not rounded up.
    file.modified = january2nd2020 + 13 * 3600 + 7 * 60 + 59;
    return {file};
}

// Returns the date cell of a page that lists the single file, with the size column off so that
// nothing else stands between the name cell and the end of the row.
std::string dateCell(DateCells dates) {
    PageSettings page;
    page.htmlStart = page.htmlEnd = page.splitText = "";
    page.FileRow = page.td4 = page.td5 = page.td6 = "";
    page.cFileSize = false;
    auto text = staticPageText(
        page, copiedFile(), "/s/", "index", "html", false, true,
        [](const Entry&) { return std::uint64_t{0}; }, dates);
    EXPECT_TRUE(text);
    // The name cell opens with the same tag, so the search for the date cell starts from where the
    // name cell closes.
    const auto from = text->find("<TD  >", text->find("</A></TD>"));
    return text->substr(from, text->rfind("</TR>") - from);
}

TEST(DateShown, ChoosesTheTimeOfTheDateCell) {
    // TZ is UTC in the tests.
    const struct {
        // Left at its defaults, this shows the created date as plain text, with no time element
        // around it.
        DateCells dates;
        std::string want;
    } cases[] = {
        {{}, "<TD  >03/05/2021</TD>"},
        {{.date = DateShown::Modified}, "<TD  >01/02/2020</TD>"},
        {{.date = DateShown::Created, .times = true},
         R"(<TD  ><time datetime="2021-03-05T00:00Z">03/05/2021</time></TD>)"},
        {{.date = DateShown::Modified, .times = true},
         R"(<TD  ><time datetime="2020-01-02T13:07Z">01/02/2020</time></TD>)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dateCell(c.dates), c.want);
}

// The page and its listing are new at every write: a time of day in their own rows would make
// every run over an unchanged tree write them again.
TEST(DateShown, TheRunsOwnFilesKeepTheDateAlone) {
    FolderEntries entries = copiedFile();
    for (const char* own : {"index.html", "index.json"}) {
        // The copies keep the times of the first entry, so only their names can account for a
        // different date cell.
        Entry file = entries.front();
        file.name = own;
        entries.push_back(file);
    }
    PageSettings page;
    page.htmlStart = page.htmlEnd = page.splitText = "";
    page.FileRow = page.td4 = page.td5 = page.td6 = "";
    const DateCells dates{
        .date = DateShown::Created, .times = true, .ownFiles = {"index.html", "index.json"}};
    auto text = staticPageText(
        page, entries, "/s/", "index", "html", false, true,
        [](const Entry&) { return std::uint64_t{0}; }, dates);
    ASSERT_TRUE(text);
    // With times switched on, the first row gets a time element, while the two names given as own
    // files show the same date without one.
    EXPECT_EQ(*text,
              R"(<TR  ><TD  ><A HREF="copied.txt">copied.txt</A></TD><TD  >)"
              R"(<time datetime="2021-03-05T00:00Z">03/05/2021</time></TD></TR>)"
              R"(<TR  ><TD  ><A HREF="index.html">index.html</A></TD><TD  >03/05/2021</TD></TR>)"
              R"(<TR  ><TD  ><A HREF="index.json">index.json</A></TD><TD  >03/05/2021</TD></TR>)");
}

TEST(DateShown, ServerScriptPagesReadTheChosenTime) {
    const PageSettings page;
    // This call leaves out the last argument, and the check below holds it to the same page as an
    // explicit choice of the created time.
    const std::string created = scriptPageText(page, "/s/a/", "index", "asp", true, true);
    EXPECT_EQ(created,
              scriptPageText(page, "/s/a/", "index", "asp", true, true, DateShown::Created));
    const std::string modified =
        scriptPageText(page, "/s/a/", "index", "asp", true, true, DateShown::Modified);
    std::string expected = created;
    // The search text is 22 characters long, the count replaced each time. The new text does not
    // contain it, so searching again from the same position moves on to the next match and the
    // loop ends.
    for (std::size_t at = expected.find(" = objItem.DateCreated"); at != std::string::npos;
         at = expected.find(" = objItem.DateCreated", at))
        expected.replace(at, 22, " = objItem.DateLastModified");
    EXPECT_NE(expected, created); // both date cells read the time
    // Comparing the whole text shows that the choice of time changes those reads and nothing else
    // on the page.
    EXPECT_EQ(modified, expected);
}

} // namespace
} // namespace brevlane
