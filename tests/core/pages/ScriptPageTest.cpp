/*
 * Checks the text of generated ASP pages, whose VBScript lists a folder's contents each time the
 * page is served. Two tests build a whole expected page from head(), the cells and tail and
 * compare it with scriptPageText; others look at its parts, such as the folder's path, the file
 * type condition, and names turned into VBScript literals. The ScriptPageOnDisk tests run a
 * RunDriver over a temporary tree and check outcomes, files and recorded events. The last test
 * covers ready-made HTML that is set into such a page.
 */
#include "core/pages/ScriptPage.h"

#include "FakeFileSystem.h"
#include "FixedClock.h"
#include "RecordingRunView.h"
#include "TempDir.h"
#include "core/platform/PosixFileSystem.h"
#include "core/run/Run.h"
#include "core/tree/TreeRules.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace brevlane {
namespace {

using testing::FakeFileSystem;
using testing::RecordingRunView;
using testing::RecordingTimer;

// Each expected line below is written out from the page's line table, not taken from a run.
const std::string folderDateCell = "<TD  Class=\"info\" ><%\r\n"
                                   "Dim sMonth1\r\n"
                                   "Dim sDay1\r\n"
                                   "Dim sYear1\r\n"
                                   "Dim sDate1\r\n"
                                   "sDate1 = objItem.DateCreated\r\n"
                                   "sDay1 = Left(sDate1, 2)\r\n"
                                   "sMonth1 = Mid(sDate1, 4, 2)\r\n"
                                   "sYear1 = Mid(sDate1, 7, 4)\r\n"
                                   "Response.Write (sMonth1 & \"/\" & sDay1 & \"/\" & sYear1)\r\n"
                                   "%>\r\n"
                                   "</TD>";
// The same cell as for folders, with variable names ending in 2: both stand in one page, and
// VBScript refuses a second Dim of a name in the same scope. Mid counts from 1, so a date that
// reads 14/12/2004 gives day 14, month 12 and year 2004, written as 12/14/2004.
const std::string fileDateCell = "<TD  Class=\"info\" ><%\r\n"
                                 "Dim sMonth2\r\n"
                                 "Dim sDay2\r\n"
                                 "Dim sYear2\r\n"
                                 "Dim sDate2\r\n"
                                 "sDate2 = objItem.DateCreated\r\n"
                                 "sDay2 = Left(sDate2, 2)\r\n"
                                 "sMonth2 = Mid(sDate2, 4, 2)\r\n"
                                 "sYear2 = Mid(sDate2, 7, 4)\r\n"
                                 "Response.Write (sMonth2 & \"/\" & sDay2 & \"/\" & sYear2)\r\n"
                                 "%>\r\n"
                                 "</TD>";

// relativePath goes in as it stands, between the quotes of the Mappath call, so a name that needs
// escaping must come already escaped. The text stops inside the loop over SubFolders, and the
// folder row has to follow.
std::string head(const std::string& start, const std::string& relativePath) {
    return start +
           "\r\n"
           "<%\r\n"
           "Dim objFSO\r\n"
           "Dim objRootFolder\r\n"
           "Dim objItem\r\n"
           "Dim i\r\n"
           "Dim fName\r\n"
           "Dim sLoc\r\n"
           "Set objFSO = Server.CreateObject(\"Scripting.FileSystemObject\")\r\n"
           "Set objRootFolder = objFSO.GetFolder(Server.Mappath(\"" +
           relativePath + "\"))\r\n" + "For Each objItem In objRootFolder.SubFolders%>\r\n";
}

// Picks up at the end of a file row, closes the If and the loop, and releases the objects. The
// closing template follows directly after its last line end.
const std::string tail = "</TR>\r\n"
                         "<%End If\r\n"
                         "Next\r\n"
                         "Set objFSO = nothing\r\n"
                         "Set objRootFolder = nothing\r\n"
                         "Set objItem = nothing%>\r\n";

TEST(ScriptPage, DefaultSettingsGiveTheFullPage) {
    // With no file types set, the condition compares the extension with itself, so every file
    // passes. Links replace + by %20 because URLEncode writes a blank as +, which in a URL path
    // means a plus sign; a real plus is already %2B by then.
    const PageSettings page;
    const std::string expected =
        head(defaultHtmlStart(), "../docs") +
        R"~(<TR  Class="info" id="Folder" bgColor = "#B3C4CC" onMouseOver="RowHover(this)" onMouseOut="RowOut(this)" >)~"
        R"(<TD  Class="info" ><A HREF="<%=Replace(Server.URLEncode(objItem.Name), "+", "%20")%>/index.asp">)"
        "<%=Server.HTMLEncode(objItem.Name)%></A></TD>\r\n"
        "<TD  Class=\"info\" ><%=objItem.Size%></TD>\r\n" +
        folderDateCell + "\r\n" +
        "</TR>\r\n"
        "<%Next\r\n"
        "\r\n"
        "\r\n"
        "For Each objItem In objRootFolder.Files \r\n"
        "If UCase(objFSO.GetExtensionName(objItem.Name)) = "
        "UCase(objFSO.GetExtensionName(objItem.Name)) Then %>\r\n"
        R"~(<TR  Class="info" id="File"  bgColor="#F4EAB0" onMouseOver="RowHover(this)" onMouseOut="RowOut(this)" >)~"
        R"(<TD  Class="info" ><A HREF="<%=Replace(Server.URLEncode(objItem.Name), "+", "%20")%>">)"
        "<%=Server.HTMLEncode(objItem.Name)%></A></TD>\r\n"
        "<TD  Class=\"info\" ><%=objItem.Size%></TD>\r\n" +
        fileDateCell + "\r\n" + tail + defaultHtmlEnd();
    EXPECT_EQ(scriptPageText(page, "/srv/site/docs/", "index", "asp", true, true), expected);
}

TEST(ScriptPage, SwitchesOffAndMarkerTextsLeaveEmptyLines) {
    // The short markers differ from each other, so a setting written in the wrong place shows.
    // With both flags false, the size and date cells leave their lines empty instead of vanishing,
    // in the folder row and the file row alike.
    PageSettings page;
    page.htmlStart = "S";
    page.htmlEnd = "E";
    page.FolderRow = "F";
    page.td1 = "1";
    page.FileRow = "R";
    page.td4 = "4";
    page.splitText = "Response.Write(\"<tr><td>split</td></tr>\")";
    const std::string expected =
        head("S", "../site") +
        R"(<TR F ><TD 1 ><A HREF="<%=Replace(Server.URLEncode(objItem.Name), "+", "%20")%>/start.asp">)"
        "<%=Server.HTMLEncode(objItem.Name)%></A></TD>\r\n"
        "\r\n"
        "\r\n"
        "</TR>\r\n"
        "<%Next\r\n"
        "Response.Write(\"<tr><td>split</td></tr>\")\r\n"
        "\r\n"
        "For Each objItem In objRootFolder.Files \r\n"
        "If UCase(objFSO.GetExtensionName(objItem.Name)) = UCase(\"txt\") Then %>\r\n"
        R"(<TR R ><TD 4 ><A HREF="<%=Replace(Server.URLEncode(objItem.Name), "+", "%20")%>">)"
        "<%=Server.HTMLEncode(objItem.Name)%></A></TD>\r\n"
        "\r\n"
        "\r\n" +
        tail + "E";
    page.FileList = {"txt"};
    EXPECT_EQ(scriptPageText(page, "/srv/site/", "start", "asp", false, false), expected);
}

TEST(ScriptPage, RelativePathIsTheFolderOwnName) {
    // The path leaves the folder and enters it again by name: from /srv/site/docs/, the .. is
    // /srv/site and docs leads back. The root has no name and gives an empty path.
    const struct {
        const char* folder;
        const char* path;
    } cases[] = {
        {"/srv/site/docs/", "../docs"},  {"/srv/site/", "../site"}, {"/srv/", "../srv"}, {"/", ""},
        {"/srv/my docs/", "../my docs"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scriptRelativePath(c.folder), c.path) << c.folder;
    // In the page the name sits inside a string literal.
    EXPECT_NE(scriptPageText({}, "/srv/say \"hi\"/", "index", "asp", false, false)
                  .find("Server.Mappath(\"../say \"\"hi\"\"\"))\r\n"),
              std::string::npos);
    EXPECT_NE(scriptPageText({}, "/", "index", "asp", false, false)
                  .find("Set objRootFolder = objFSO.GetFolder(Server.Mappath(\"\"))\r\n"),
              std::string::npos);
}

TEST(ScriptPage, FileTypeConditionForEachListShape) {
    // The condition is the right-hand side of a comparison that the page line begins, which is why
    // an empty list gives the extension again. Longer lists come out last entry first, each
    // earlier one adding a full comparison: a, b, c is tested as c, b, a. With two or more entries
    // a blank follows the last bracket, so the page line has two before Then.
    const struct {
        std::vector<std::string> list;
        const char* condition;
    } cases[] = {
        {{}, "UCase(objFSO.GetExtensionName(objItem.Name))"},
        {{"txt"}, R"(UCase("txt"))"},
        {{""}, R"(UCase(""))"},
        {{"htm", "txt"},
         R"(UCase("txt") Or UCase(objFSO.GetExtensionName(objItem.Name)) = UCase("htm") )"},
        {{"a", "b", "c"},
         R"(UCase("c") Or UCase(objFSO.GetExtensionName(objItem.Name)) = UCase("b") Or UCase(objFSO.GetExtensionName(objItem.Name)) = UCase("a") )"},
        {{"txt", ""},
         R"(UCase("") Or UCase(objFSO.GetExtensionName(objItem.Name)) = UCase("txt") )"},
        {{"a\"b"}, R"(UCase("a""b"))"},
        {{"x\")", "y"},
         R"~(UCase("y") Or UCase(objFSO.GetExtensionName(objItem.Name)) = UCase("x"")") )~"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scriptFileTypeCondition(c.list), c.condition);

    PageSettings page;
    page.FileList = {"htm", "txt"};
    EXPECT_NE(
        scriptPageText(page, "/s/", "index", "asp", false, false)
            .find("\r\nIf UCase(objFSO.GetExtensionName(objItem.Name)) = UCase(\"txt\") Or "
                  "UCase(objFSO.GetExtensionName(objItem.Name)) = UCase(\"htm\")  Then %>\r\n"),
        std::string::npos);
}

TEST(ScriptPage, StringLiteralTextCannotEndTheScriptBlock) {
    EXPECT_EQ(vbStringContent("plain"), "plain");
    EXPECT_EQ(vbStringContent("a\"b"), "a\"\"b");
    // ASP ends a script block at %> even inside a string literal, so the pair is split between two
    // joined literals.
    EXPECT_EQ(vbStringContent("x%>y"), "x%\" & \">y");
    const std::string page =
        scriptPageText({}, "/srv/a%><%Evil()%>/", "index", "asp", false, false);
    EXPECT_NE(page.find(R"(Server.Mappath("../a%" & "><%Evil()%" & ">"))"), std::string::npos);
}

TEST(ScriptPage, LineEndsInFolderNamesAndFileTypesStayInsideTheirLiterals) {
    // A VBScript literal cannot run over a line end, so each CR or LF closes it, joins the
    // constant and opens a new one. For \r\n that leaves an empty literal between vbCr and vbLf.
    EXPECT_EQ(vbStringContent("new\nline"), "new\" & vbLf & \"line");
    EXPECT_EQ(vbStringContent("a\r\nb\""), "a\" & vbCr & \"\" & vbLf & \"b\"\"");
    PageSettings page;
    page.FileList = {"t\rxt", "h\ntm"};
    const std::string text = scriptPageText(page, "/srv/new\nline/", "index", "asp", false, false);
    EXPECT_NE(text.find(R"(Server.Mappath("../new" & vbLf & "line"))"), std::string::npos);
    EXPECT_NE(text.find(R"(UCase("t" & vbCr & "xt"))"), std::string::npos);
    EXPECT_NE(text.find(R"(UCase("h" & vbLf & "tm"))"), std::string::npos);
    // Outside the two templates, every line break of the page is one of its own CR LF pairs.
    const std::string body = text.substr(page.htmlStart.size(),
                                         text.size() - page.htmlStart.size() - page.htmlEnd.size());
    std::size_t bare = 0;
    // Counts an LF without a CR before it and a CR without an LF after it. The tests for the first
    // and the last byte keep the look at the neighbour inside the body.
    for (std::size_t i = 0; i < body.size(); ++i)
        if ((body[i] == '\n' && (i == 0 || body[i - 1] != '\r')) ||
            (body[i] == '\r' && (i + 1 == body.size() || body[i + 1] != '\n')))
            ++bare;
    EXPECT_EQ(bare, 0u);
}

TEST(ScriptPage, BaseNameAndKindAreEncodedInFolderLinks) {
    // The base name is encoded when the page is made, so %20 stands in the text itself, while item
    // names are encoded by the script as it runs.
    const std::string page = scriptPageText({}, "/s/", "my page", "asp", false, false);
    EXPECT_NE(page.find(R"(%>/my%20page.asp">)"), std::string::npos);
}

class ScriptPageOnDisk : public ::testing::Test {
protected:
    testing::TempDir dir;
    PosixFileSystem fs;
    PageSettings page;
    std::vector<std::string> events;
    // Members are built in the order they are declared, and view takes both events and dir here,
    // so those two must stay above it; timer needs events in the same way.
    RecordingRunView view{events, dir.path()};
    RecordingTimer timer{events};
    RunSettings settings = [] {
        RunSettings run;
        run.FileName = "start";
        run.CodeSelect = ListingKind::asp();
        return run;
    }();
    RunReport report;

    // The clock and the driver are new for each call, while events, view and report belong to the
    // fixture. A test that needs other settings changes them before it calls run().
    RunOutcome run() {
        const testing::FixedClock clock({2004, 12, 14, 9, 5, 7});
        RunDriver driver({fs, clock, view, view, timer, page, settings, report});
        return driver.CreateFiles();
    }
};

TEST_F(ScriptPageOnDisk, RunWritesAPagePerFolderReplacingOldOnes) {
    dir.makeFolder("a/b");
    dir.writeFile("a/start.asp", "old");
    ASSERT_EQ(run(), RunOutcome::Done);
    // The empty name stands for the top folder itself. The page in a/ must have replaced the text
    // old.
    for (const char* folder : {"", "a/", "a/b/"}) {
        const std::string text = testing::readFile(dir / (std::string(folder) + "start.asp"));
        // Every run's page carries the rules in force: by default, the one for hidden names.
        const FolderRules rules = TreeRules(fs, settings.rules, dir.path()).rulesFor(dir / folder);
        EXPECT_EQ(text, scriptPageText(page, dir / folder, "start", "asp", true, true,
                                       DateShown::Created, &rules))
            << folder;
    }
    EXPECT_NE(testing::readFile(dir / "a/start.asp").find("Server.Mappath(\"../a\")"),
              std::string::npos);
}

TEST_F(ScriptPageOnDisk, ReadOnlyPageStopsTheRun) {
    dir.makeFolder("a");
    dir.makeFolder("b");
    // Made read-only below, so the run meets a page it cannot replace. It stops there and does not
    // go on to b, which therefore gets no page.
    dir.writeFile("a/start.asp", "keep");
    ::chmod((dir / "a/start.asp").c_str(), 0444);
    ASSERT_EQ(run(), RunOutcome::Stopped);
    EXPECT_NE(
        std::find(events.begin(), events.end(), "stopped ReadOnly " + dir.path() + "a/start.asp"),
        events.end());
    EXPECT_EQ(view.failedSteps, std::vector<FailedStep>{FailedStep::WriteFile});
    EXPECT_EQ(testing::readFile(dir / "a/start.asp"), "keep");
    EXPECT_FALSE(std::filesystem::exists(dir / "b/start.asp"));
}

TEST_F(ScriptPageOnDisk, BadBaseNameShowsTheNameAlert) {
    settings.FileName = "x/y";
    // A slash in the base name gives Refused, not Stopped, although the recorded event also starts
    // with the word stopped.
    ASSERT_EQ(run(), RunOutcome::Refused);
    EXPECT_NE(
        std::find(events.begin(), events.end(), "stopped CheckFileName " + dir.path() + "x/y.asp"),
        events.end());
}

// A README stands in the page as plain text of the page: nothing in it opens a script block or
// a server-side include, and it reads in a browser as it did.
TEST(ScriptPage, StaticHtmlCannotOpenAScriptBlockOrAnInclude) {
    struct Case {
        const char* html;
        const char* expected;
    };
    // Three marks are broken by turning an angle bracket into an entity: <%, %> and <!--#. In <%>
    // the % belongs to two of them, and both brackets change. A plain comment and a lone % pass
    // unchanged, since neither means anything to the server.
    const Case cases[] = {
        {"<p>plain &quot;text&quot;</p>", "<p>plain &quot;text&quot;</p>"},
        {"<%Evil()%>", "&lt;%Evil()%&gt;"},
        {"a<%=x", "a&lt;%=x"},
        {"100%>", "100%&gt;"},
        {"<%>", "&lt;%&gt;"},
        {"<!--#include file=\"x\"-->", "&lt;!--#include file=\"x\"-->"},
        {"<!-- a comment -->", "<!-- a comment -->"},
        {"50% <b>off</b>", "50% <b>off</b>"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scriptPageStaticHtml(c.html), c.expected) << c.html;
}

} // namespace
} // namespace brevlane
