// The modern template set shipped in templates/: read by the project reader as it stands, and
// the pages it gives.
#include "FakeFileSystem.h"
#include "FixedClock.h"
#include "RecordingPrompter.h"
#include "RecordingRunView.h"
#include "TempDir.h"
#include "core/pages/ReadmePlace.h"
#include "core/pages/ScriptPage.h"
#include "core/pages/StaticPage.h"
#include "core/pages/WaysUp.h"
#include "core/platform/PosixFileSystem.h"
#include "core/project/ProjectSet.h"
#include "core/run/Run.h"

#include <gtest/gtest.h>
#include <regex>

namespace brevlane {
namespace {

using testing::FakeFileSystem;
using testing::readFile;
using testing::RecordingPrompter;
using testing::RecordingRunView;
using testing::RecordingTimer;

// File names are appended to this directly, so the directory the build defines has to end in a
// separator.
const std::string templates = BREVLANE_TEMPLATES_DIR;

// Reads the shipped set afresh from disk before each test, so a test may change its copy of the
// settings without touching the next one. The prompter keeps the messages of that read.
class ModernTemplateSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        PosixFileSystem fs;
        std::string fileAdd;
        // A failed read is a fatal failure in SetUp, and GoogleTest then skips the test body, so
        // no test runs on half-filled settings.
        ASSERT_TRUE(ReadProjectSet(fs, prompter, page, fileAdd, templates + "modern.blp"));
    }

    RecordingPrompter prompter;
    PageSettings page;
};

TEST_F(ModernTemplateSetTest, ReadsWithoutAMessageIntoTheExpectedSettings) {
    // A missing companion or main file still counts as a successful read and only shows a message.
    // The empty record is therefore what proves that all three files were found.
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_TRUE(page.cFileSize);
    EXPECT_TRUE(page.cDateFileCreated);
    // Each attribute value starts with its own space. The page writer adds spaces around it as
    // well, which is why the rows further down read <TR  class="d" > with two spaces before the
    // class.
    EXPECT_EQ(page.FolderRow, R"( class="d")");
    EXPECT_EQ(page.FileRow, R"( class="f")");
    for (const std::string* name : {&page.td1, &page.td4})
        EXPECT_EQ(*name, R"( class="n")");
    for (const std::string* size : {&page.td2, &page.td5})
        EXPECT_EQ(*size, R"( class="s")");
    for (const std::string* date : {&page.td3, &page.td6})
        EXPECT_EQ(*date, R"( class="t")");
    // The server-script page runs the split text as script, so it must stay empty.
    EXPECT_EQ(page.splitText, "");
    // An empty list puts no limit on the file types, so the page lists all files.
    EXPECT_TRUE(page.FileList.empty());
    EXPECT_TRUE(page.showReadme);
    EXPECT_EQ(page.htmlStart, readFile(templates + "modern_START"));
    EXPECT_EQ(page.htmlEnd, readFile(templates + "modern_END"));
    EXPECT_TRUE(page.htmlStart.starts_with("<!DOCTYPE html>\r\n"));
    EXPECT_TRUE(page.htmlStart.ends_with("<tbody class=\"raw\">\r\n"));
    EXPECT_TRUE(page.htmlEnd.starts_with("</tbody>\r\n</table>\r\n"));
    EXPECT_TRUE(page.htmlEnd.ends_with("</html>\r\n"));
}

TEST_F(ModernTemplateSetTest, WritesBackByteForByte) {
    testing::TempDir folder;
    PosixFileSystem fs;
    // SaveAs is needed here: Save refuses to write when the files of the set are not there yet,
    // and this folder starts empty.
    ASSERT_TRUE(WriteProjectSet(fs, prompter, page, folder / "copy.blp", WriteMode::SaveAs));
    EXPECT_EQ(readFile(folder / "copy.blp"), readFile(templates + "modern.blp"));
    EXPECT_EQ(readFile(folder / "copy_START"), readFile(templates + "modern_START"));
    EXPECT_EQ(readFile(folder / "copy_END"), readFile(templates + "modern_END"));
}

TEST_F(ModernTemplateSetTest, TemplatesAreSelfContainedAndDeclareTheirText) {
    // Both halves are joined so that one search covers the whole template, whichever side of the
    // rows a piece of text stands on.
    const std::string whole = page.htmlStart + page.htmlEnd;
    EXPECT_NE(whole.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(
        whole.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"),
        std::string::npos);
    // Nothing is fetched from elsewhere, and nothing runs from an attribute or a URL.
    const std::pair<const char*, const char*> forbidden[] = {
        {R"(\b(src|href)\s*=)", "a resource or link"},
        {R"(@import|url\()", "a style sheet resource"},
        {R"(https?:|//[a-z])", "an address"},
        {R"(javascript:)", "a javascript: URL"},
        {R"(\son[a-z]+\s*=)", "an inline event handler"},
    };
    // The patterns ignore case. The event handler one needs white space before "on", so content=
    // in a meta tag does not match, while a space followed by onclick= does. The address one also
    // matches a script comment written without a space, such as //note, so template comments need
    // one after the slashes.
    for (const auto& [pattern, what] : forbidden) {
        std::smatch match;
        EXPECT_FALSE(std::regex_search(whole, match, std::regex(pattern, std::regex::icase)))
            << what << ": " << match.str();
    }
}

TEST_F(ModernTemplateSetTest, StaticPageIsTheTemplatesAroundClassedRows) {
    FakeFileSystem fs;
    fs.addFolder("/site");
    // The folder's row shows 1234 as its size, which is the size of the one file inside it.
    fs.addFolder("/site/docs", 1614902400); // 5 March 2021
    fs.addFile("/site/docs/a.pdf", 1234);
    // The angle brackets test both encodings of a name: the link must hold %3Cb%3E.txt and the
    // visible text &lt;b&gt;.txt.
    fs.addFile("/site/<b>.txt", 42, 1577923200); // 2 January 2020
    // The view and the timer write to the same log, so one check at the end covers both.
    std::vector<std::string> events;
    RecordingRunView view{events};
    RecordingTimer timer{events};
    PageSettings settings = page;
    settings.cFileSize = true;
    settings.cDateFileCreated = true;
    RunSettings run;
    RunReport report;
    // The page's own row takes its date from this clock, not from the fake file system: 14
    // December 2004 becomes 12/14/2004.
    const testing::FixedClock clock({2004, 12, 14, 9, 5, 7});
    RunDriver driver({fs, clock, view, view, timer, settings, run, report});
    ASSERT_EQ(brevlane::Run(fs, clock, settings, run, 1).writeOne("/site/", driver),
              RunOutcome::Done);
    // The set asks for the way up and for times: its marks give way to this folder's. The page
    // lists itself too, with its own size and the day of the run (a date alone: it is new
    // with every write).
    // The set shows READMEs; this folder has none, so the README's mark goes without a trace.
    auto marked = withWaysUp(page, "/", "/site/", "index", "html", {});
    ASSERT_TRUE(marked);
    placeReadme(*marked, "");
    EXPECT_EQ(marked->htmlStart.find(readmeMark), std::string::npos);
    // The page states its own size, and the digits of that number are part of the size. Taking
    // text.size() from the finished page fails the comparison if the writer counted before its own
    // row was complete.
    const std::string& text = fs.content("/site/index.html");
    EXPECT_EQ(text,
              marked->htmlStart +
                  R"(<TR  class="d" ><TD  class="n" ><A HREF="docs/index.html">docs</A></TD>)"
                  R"(<TD  class="s" >1234</TD><TD  class="t" >)"
                  R"(<time datetime="2021-03-05T00:00Z">03/05/2021</time></TD></TR>)"
                  R"(<TR  class="f" ><TD  class="n" ><A HREF="%3Cb%3E.txt">&lt;b&gt;.txt</A></TD>)"
                  R"(<TD  class="s" >42</TD><TD  class="t" >)"
                  R"(<time datetime="2020-01-02T00:00Z">01/02/2020</time></TD></TR>)"
                  R"(<TR  class="f" ><TD  class="n" ><A HREF="index.html">index.html</A></TD>)"
                  R"(<TD  class="s" >)" +
                  std::to_string(text.size()) + R"(</TD><TD  class="t" >12/14/2004</TD></TR>)" +
                  marked->htmlEnd);
    EXPECT_NE(marked->htmlStart.find(trailText("/", "/site/", "index", "html")), std::string::npos);
    EXPECT_NE(marked->htmlStart.find(R"(<meta name="brevlane-dates" content="created">)"),
              std::string::npos);
    // Writing a single page reports nothing to the view and leaves the timer alone.
    EXPECT_TRUE(events.empty());
}

TEST_F(ModernTemplateSetTest, ScriptPageWritesTheSameRowsAndKeepsTheScriptBlockClean) {
    const std::string text = scriptPageText(page, "/srv/site/docs/", "index", "asp", true, true);
    // Template text has to stay outside the script delimiters: the start ends before <% opens, and
    // the end begins only after the last %> closes.
    EXPECT_TRUE(text.starts_with(page.htmlStart + "\r\n<%\r\n"));
    EXPECT_TRUE(text.ends_with("Set objItem = nothing%>\r\n" + page.htmlEnd));
    // In the links, URLEncode turns a space into "+", which in a path means a literal plus, hence
    // the Replace with %20. Folder links go on to /index.asp inside the folder, while file links
    // end at the name. The pieces are looked up one by one, so their order is not checked.
    const char* pieces[] = {
        "For Each objItem In objRootFolder.SubFolders%>\r\n"
        R"(<TR  class="d" ><TD  class="n" ><A HREF="<%=Replace(Server.URLEncode(objItem.Name), )"
        R"("+", "%20")%>/index.asp"><%=Server.HTMLEncode(objItem.Name)%></A></TD>)"
        "\r\n<TD  class=\"s\" ><%=objItem.Size%></TD>\r\n<TD  class=\"t\" ><%\r\nDim sMonth1\r\n",
        // Nothing stands between the two loops: the empty split text leaves the script whole.
        "</TR>\r\n<%Next\r\n\r\n\r\nFor Each objItem In objRootFolder.Files \r\n",
        "Then %>\r\n"
        R"(<TR  class="f" ><TD  class="n" ><A HREF="<%=Replace(Server.URLEncode(objItem.Name), )"
        R"("+", "%20")%>"><%=Server.HTMLEncode(objItem.Name)%></A></TD>)"
        "\r\n<TD  class=\"s\" ><%=objItem.Size%></TD>\r\n<TD  class=\"t\" ><%\r\nDim sMonth2\r\n",
    };
    for (const char* piece : pieces)
        EXPECT_NE(text.find(piece), std::string::npos) << piece;
}

} // namespace
} // namespace brevlane
