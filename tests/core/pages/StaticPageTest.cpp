/*
 * These tests write one folder's static listing page into a fake file system and compare the
 * resulting HTML, mostly character for character. The fixture builds a small tree, and its create
 * helper runs a single page through Run::writeOne and says whether a failure stopped the run. The
 * view and the timer write into one shared event list, so the tests can check the order of their
 * effects as well. Marker texts of one letter make the template pieces easy to tell apart. The
 * page lists itself, so expected texts are often built from the length of the page just written.
 */
#include "core/pages/StaticPage.h"

#include "FakeFileSystem.h"
#include "FixedClock.h"
#include "RecordingRunView.h"
#include "core/run/Run.h"

#include <gtest/gtest.h>

namespace brevlane {
namespace {

using testing::FakeFileSystem;
using testing::RecordingRunView;
using testing::RecordingTimer;

// Both are seconds since 1970 and fall on midnight UTC. The pages show them month first, as
// 03/05/2021 and 01/02/2020.
constexpr std::int64_t march5th2021 = 1614902400;
constexpr std::int64_t january2nd2020 = 1577923200;

// /site with the subfolder docs (1234 bytes inside, made 5 March 2021) and the file readme.txt.
class StaticPageTest : public ::testing::Test {
protected:
    StaticPageTest() {
        fs.addFolder("/site");
        fs.addFolder("/site/docs", march5th2021);
        // The 1000 bytes here and the 234 one level deeper make the 1234 shown for docs, so a sum
        // that left out nested folders would be noticed.
        fs.addFile("/site/docs/a.pdf", 1000);
        fs.addFolder("/site/docs/sub");
        fs.addFile("/site/docs/sub/b.txt", 234);
        fs.addFile("/site/readme.txt", 42, january2nd2020);
    }

    // The page of one folder as a run writes it, with the effects a run shows; 0, or 1 when
    // the failure stopped the run.
    std::int32_t create(const std::string& base = "index", bool showSize = true,
                        bool showDate = true, const std::string& folder = "/site/") {
        // The settings are copied, so the two switches passed in win over those in page, and page
        // itself stays as the test set it.
        PageSettings settings = page;
        settings.cFileSize = showSize;
        settings.cDateFileCreated = showDate;
        RunSettings run;
        run.FileName = base;
        RunReport report;
        // The page's own row takes its date from this clock, which is why the expected texts say
        // 12/14/2004.
        const testing::FixedClock clock({2004, 12, 14, 9, 5, 7});
        RunDriver driver({fs, clock, view, view, timer, settings, run, report});
        // The namespace is needed: inside a fixture the bare name Run would find the private
        // member function of testing::Test. writeOne handles the given folder alone, so no pages
        // appear in the subfolders. A result of 0 means that the run was not stopped, not that a
        // page was written.
        return brevlane::Run(fs, clock, settings, run, 1).writeOne(folder, driver) ==
                       RunOutcome::Stopped
                   ? 1
                   : 0;
    }

    // The page's own row under the marker texts.
    static std::string ownRow(const std::string& size, const std::string& date) {
        // This fits pages made with useMarkerTexts and both columns shown. The size comes in as
        // text, because it can be known only after the page is written.
        return R"(<TR R ><TD 4 ><A HREF="index.html">index.html</A></TD><TD 5 >)" + size +
               "</TD><TD 6 >" + date + "</TD></TR>";
    }

    // Settings whose every text is one recognisable letter, so a page shows its pieces.
    void useMarkerTexts() {
        // Digits 1 to 3 mark the cells of a folder row and 4 to 6 those of a file row, in the
        // order name, size, date.
        page.htmlStart = "S";
        page.htmlEnd = "E";
        page.FolderRow = "F";
        page.td1 = "1";
        page.td2 = "2";
        page.td3 = "3";
        page.FileRow = "R";
        page.td4 = "4";
        page.td5 = "5";
        page.td6 = "6";
        page.splitText = "<!--split-->";
    }

    FakeFileSystem fs;
    PageSettings page;
    // The list is declared before view and timer because both are built on it, and members are
    // constructed in the order of declaration. Sharing one list is what lets a test see that the
    // view spoke before the timer went off.
    std::vector<std::string> events;
    RecordingRunView view{events};
    RecordingTimer timer{events};
};

TEST_F(StaticPageTest, DefaultSettingsGiveTheFullPage) {
    ASSERT_EQ(create(), 0);
    const std::string folderRow =
        R"~(<TR  Class="info" id="Folder" bgColor = "#B3C4CC" onMouseOver="RowHover(this)" onMouseOut="RowOut(this)" >)~"
        R"(<TD  Class="info" ><A HREF="docs/index.html">docs</A></TD>)"
        R"(<TD  Class="info" >1234</TD><TD  Class="info" >03/05/2021</TD></TR>)";
    const std::string fileRow =
        R"~(<TR  Class="info" id="File"  bgColor="#F4EAB0" onMouseOver="RowHover(this)" onMouseOut="RowOut(this)" >)~"
        R"(<TD  Class="info" ><A HREF="readme.txt">readme.txt</A></TD>)"
        R"(<TD  Class="info" >42</TD><TD  Class="info" >01/02/2020</TD></TR>)";
    // The page lists itself as it stands once written: its own size, the day of the run.
    const std::string& text = fs.content("/site/index.html");
    // The size in this row counts its own digits. If all the rest of a page took 998 bytes, the
    // number would have to be 1002, since its four digits belong to the total. Comparing with
    // text.size() checks just that.
    const std::string ownRow =
        R"~(<TR  Class="info" id="File"  bgColor="#F4EAB0" onMouseOver="RowHover(this)" onMouseOut="RowOut(this)" >)~"
        R"(<TD  Class="info" ><A HREF="index.html">index.html</A></TD>)"
        R"(<TD  Class="info" >)" +
        std::to_string(text.size()) + R"(</TD><TD  Class="info" >12/14/2004</TD></TR>)";
    EXPECT_EQ(text, defaultHtmlStart() + folderRow + ownRow + fileRow + defaultHtmlEnd());
    // A page that is written without trouble shows nothing and leaves the timer alone.
    EXPECT_TRUE(events.empty());
}

TEST_F(StaticPageTest, PiecesStandInTheirOrder) {
    useMarkerTexts();
    ASSERT_EQ(create(), 0);
    const std::string& text = fs.content("/site/index.html");
    // The split text stands once, between the last folder row and the first file row. The page's
    // own row is sorted in among the files, so index.html comes before readme.txt.
    EXPECT_EQ(text, R"(S<TR F ><TD 1 ><A HREF="docs/index.html">docs</A></TD><TD 2 >1234</TD>)"
                    R"(<TD 3 >03/05/2021</TD></TR><!--split-->)" +
                        ownRow(std::to_string(text.size()), "12/14/2004") +
                        R"(<TR R ><TD 4 ><A HREF="readme.txt">)"
                        R"(readme.txt</A></TD><TD 5 >42</TD><TD 6 >01/02/2020</TD></TR>E)");
}

TEST_F(StaticPageTest, ColumnSwitchesLeaveTheirCellsOut) {
    useMarkerTexts();
    // The page's own row between the split text and readme.txt's; its size stands for the
    // page's length.
    const struct {
        bool showSize, showDate;
        const char* before;
        const char* own;
        const char* after;
    } cases[] = {
        {false, false, R"(S<TR F ><TD 1 ><A HREF="docs/index.html">docs</A></TD></TR><!--split-->)",
         R"(<TR R ><TD 4 ><A HREF="index.html">index.html</A></TD></TR>)",
         R"(<TR R ><TD 4 ><A HREF="readme.txt">readme.txt</A></TD></TR>E)"},
        {true, false,
         R"(S<TR F ><TD 1 ><A HREF="docs/index.html">docs</A></TD><TD 2 >1234</TD></TR>)"
         R"(<!--split-->)",
         R"(<TR R ><TD 4 ><A HREF="index.html">index.html</A></TD><TD 5 >SIZE</TD></TR>)",
         R"(<TR R ><TD 4 ><A HREF="readme.txt">readme.txt</A></TD><TD 5 >42</TD></TR>E)"},
        {false, true,
         R"(S<TR F ><TD 1 ><A HREF="docs/index.html">docs</A></TD><TD 3 >03/05/2021</TD></TR>)"
         R"(<!--split-->)",
         R"(<TR R ><TD 4 ><A HREF="index.html">index.html</A></TD><TD 6 >12/14/2004</TD></TR>)",
         R"(<TR R ><TD 4 ><A HREF="readme.txt">readme.txt</A></TD>)"
         R"(<TD 6 >01/02/2020</TD></TR>E)"},
    };
    // The file system is copied before the first page exists, and each case starts from that copy,
    // so no case finds the page of the one before it.
    const FakeFileSystem withoutPage = fs;
    for (const auto& c : cases) {
        fs = withoutPage;
        ASSERT_EQ(create("index", c.showSize, c.showDate), 0);
        const std::string& text = fs.content("/site/index.html");
        std::string own = c.own;
        // SIZE is a placeholder of four characters, replaced once the page's length is known. The
        // cases without a size column do not hold it and stay as they are.
        if (const auto at = own.find("SIZE"); at != std::string::npos)
            own.replace(at, 4, std::to_string(text.size()));
        EXPECT_EQ(text, c.before + own + c.after) << c.showSize << c.showDate;
    }
}

TEST_F(StaticPageTest, EmptySettingsGiveBareRowsWithTheirFixedParts) {
    page = PageSettings{.htmlStart = "",
                        .htmlEnd = "",
                        .cFileSize = false,
                        .cDateFileCreated = false,
                        .FolderRow = "",
                        .td1 = "",
                        .td2 = "",
                        .td3 = "",
                        .splitText = "",
                        .FileRow = "",
                        .td4 = "",
                        .td5 = "",
                        .td6 = "",
                        .FileList = {}};
    // The size column appears although page switches it off, because create puts its own arguments
    // in place of the switches. With empty texts each tag keeps the spaces around the missing
    // part, hence the two in a row.
    ASSERT_EQ(create("index", true, false), 0);
    const std::string& text = fs.content("/site/index.html");
    EXPECT_EQ(text,
              R"(<TR  ><TD  ><A HREF="docs/index.html">docs</A></TD><TD  >1234</TD></TR>)"
              R"(<TR  ><TD  ><A HREF="index.html">index.html</A></TD><TD  >)" +
                  std::to_string(text.size()) +
                  R"(</TD></TR>)"
                  R"(<TR  ><TD  ><A HREF="readme.txt">readme.txt</A></TD><TD  >42</TD></TR>)");
}

TEST_F(StaticPageTest, EmptyFolderGetsTemplatesAndSplitTextOnly) {
    useMarkerTexts();
    fs.addFolder("/empty");
    // The split text is written even when there are no folders before it, and the page's own row
    // still follows.
    ASSERT_EQ(create("index", true, true, "/empty/"), 0);
    // Nothing but the page itself.
    const std::string& text = fs.content("/empty/index.html");
    EXPECT_EQ(text, "S<!--split-->" + ownRow(std::to_string(text.size()), "12/14/2004") + "E");
}

TEST_F(StaticPageTest, EmptyBaseNameWritesDotKindAndLinksToIt) {
    useMarkerTexts();
    ASSERT_EQ(create("", false, false), 0);
    // With no base name the file name is just the dot and the kind, and the links to subfolders
    // follow the same rule.
    EXPECT_TRUE(fs.has("/site/.html"));
    EXPECT_NE(fs.content("/site/.html").find(R"(<A HREF="docs/.html">docs</A>)"),
              std::string::npos);
}

TEST_F(StaticPageTest, ALinkToAFolderLinksToTheFolderItself) {
    useMarkerTexts();
    // A link, listed as a folder, that the walk never enters: no page of this run is behind it.
    fs.addFolder("/site/elsewhere", march5th2021);
    // The row keeps its date but shows 0 as the size, because what lies behind the link is not
    // counted. The address ends in the folder's slash, while docs, which is no link, gets the
    // address of its page.
    fs.node("/site/elsewhere").link = true;
    ASSERT_EQ(create(), 0);
    const std::string& text = fs.content("/site/index.html");
    EXPECT_NE(text.find(R"(<TR F ><TD 1 ><A HREF="elsewhere/">elsewhere</A></TD><TD 2 >0</TD>)"
                        R"(<TD 3 >03/05/2021</TD></TR>)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(R"(<A HREF="docs/index.html">docs</A>)"), std::string::npos);
}

TEST_F(StaticPageTest, FilterListsOnlyChosenTypesAndNeverFolders) {
    useMarkerTexts();
    fs.addFile("/site/a.htm", 1);
    fs.addFile("/site/B.HTM", 1);
    fs.addFile("/site/c.html", 1);
    fs.addFile("/site/NOEXT", 1);
    fs.addFile("/site/dot.", 1);
    const FakeFileSystem withoutPage = fs;
    const auto filesListed = [&](std::vector<std::string> list) {
        // Each call starts without a page, since the former call left its index.html behind in fs.
        fs = withoutPage;
        page.FileList = std::move(list);
        // ASSERT_EQ would not compile here: it returns without a value, and this lambda returns a
        // string.
        EXPECT_EQ(create("index", false, false), 0);
        std::string names;
        const std::string& text = fs.content("/site/index.html");
        for (std::size_t at = text.find("<TR R >"); at != std::string::npos;
             at = text.find("<TR R >", at + 1)) {
            // The first quote followed by a closing bracket after the start of the row ends the
            // link's address, so the shown name begins two characters later and runs up to the end
            // of the link.
            const auto open = text.find("\">", at) + 2;
            names += text.substr(open, text.find("</A>", open) - open) + " ";
        }
        EXPECT_NE(text.find("docs</A>"), std::string::npos); // folders always listed
        return names;
    };
    // The page itself is a file like the others.
    EXPECT_EQ(filesListed({}), "a.htm B.HTM c.html dot. index.html NOEXT readme.txt ");
    // A type has to fit the whole extension, so htm does not take in c.html, and upper and lower
    // case count as the same. The page itself drops out here, being an html file.
    EXPECT_EQ(filesListed({"htm"}), "a.htm B.HTM ");
    // Naming a type twice does not list its files twice.
    EXPECT_EQ(filesListed({"HTM", "htm"}), "a.htm B.HTM ");
    // An empty type stands for files without an extension, and a name that ends in a dot counts as
    // one of them.
    EXPECT_EQ(filesListed({""}), "dot. NOEXT ");
    EXPECT_EQ(filesListed({"txt", "html"}), "c.html index.html readme.txt ");
}

TEST_F(StaticPageTest, SecondRunListsThePageOfTheFirst) {
    useMarkerTexts();
    ASSERT_EQ(create("index", false, false), 0);
    // The page of the first run is an ordinary file by now. It has to be replaced without
    // complaint.
    ASSERT_EQ(create("index", false, false), 0);
    EXPECT_NE(fs.content("/site/index.html").find(R"(<A HREF="index.html">index.html</A>)"),
              std::string::npos);
}

TEST_F(StaticPageTest, HostileNamesShowAsTextAndLinkToThemselves) {
    useMarkerTexts();
    fs.addFile("/site/a&b<c>.txt", 1);
    fs.addFile("/site/x\"y'z", 1);
    fs.addFile("/site/100% #1?.txt", 1);
    // These two bytes are not valid UTF-8. The link encodes them one by one, while the shown text
    // passes them on unchanged.
    fs.addFile("/site/\xff\xfe.txt", 1);
    // The quote and bracket at the front would end the address and the tag if they were copied as
    // they are, and the rest of the name would then become an element of its own.
    fs.addFolder("/site/\"><img src=x onerror=alert(2)>");
    ASSERT_EQ(create("index", false, false), 0);
    const std::string& text = fs.content("/site/index.html");
    // Each name appears twice under different rules: percent-encoded in the address and with
    // entities in the text. So the ampersand is %26 in one and &amp; in the other. The slash
    // between a folder and its page is not part of a name and stays bare.
    for (
        const char* row : {
            R"(<A HREF="a%26b%3Cc%3E.txt">a&amp;b&lt;c&gt;.txt</A>)",
            R"(<A HREF="x%22y%27z">x&quot;y&#39;z</A>)",
            R"(<A HREF="100%25%20%231%3F.txt">100% #1?.txt</A>)",
            "<A HREF=\"%FF%FE.txt\">\xff\xfe.txt</A>",
            R"(<A HREF="%22%3E%3Cimg%20src%3Dx%20onerror%3Dalert%282%29%3E/index.html">&quot;&gt;&lt;img src=x onerror=alert(2)&gt;</A>)",
        }) {
        EXPECT_NE(text.find(row), std::string::npos) << row;
    }
    EXPECT_EQ(text.find("<img"), std::string::npos);
}

TEST_F(StaticPageTest, BaseNameAndKindArePercentEncodedInFolderLinks) {
    useMarkerTexts();
    // The file on disk keeps the space; only the link to it is encoded.
    ASSERT_EQ(create("my page", false, false), 0);
    EXPECT_NE(fs.content("/site/my page.html").find(R"(<A HREF="docs/my%20page.html">)"),
              std::string::npos);
}

TEST_F(StaticPageTest, ReportedFailuresShowNoteAlertTimerInOrderAndStop) {
    const struct {
        const char* what;
        std::function<void(FakeFileSystem&)> arrange;
        std::string base;
        // The whole list is compared, so the failure must be shown first, the timer switched off
        // after it, and nothing else may happen.
        std::vector<std::string> events;
        FailedStep step; // what the failure interrupted
    } cases[] = {
        {"read-only page",
         [](FakeFileSystem& f) {
             f.addFile("/site/index.html", 1);
             // The page is already there and cannot be overwritten, which stops the run at the
             // writing step.
             f.node("/site/index.html").readOnly = true;
         },
         "index",
         {"stopped ReadOnly /site/index.html", "timer off"},
         FailedStep::WriteFile},
        {"bad base name",
         [](FakeFileSystem&) {},
         "a/b",
         {"stopped CheckFileName /site/a/b.html", "timer off"},
         FailedStep::WriteFile},
        {"vanished folder",
         [](FakeFileSystem& f) { f.node("/site").folder = false; },
         "index",
         {"stopped CheckFileName /site/", "timer off"},
         FailedStep::ReadFolder},
        {"subfolder size denied",
         [](FakeFileSystem& f) { f.node("/site/docs/sub").denied = true; },
         "index",
         {"stopped ReadOnly /site/docs/sub/", "timer off"},
         FailedStep::ReadFolder},
    };
    for (const auto& c : cases) {
        // The copy is taken before arrange changes the tree and put back at the end of the case,
        // so the failures do not add up.
        FakeFileSystem original = fs;
        c.arrange(fs);
        events.clear();
        // The timer has to be on beforehand, or the check that it is off afterwards would prove
        // nothing. The list is cleared once more after this, so that it holds the effects of the
        // run alone.
        timer.setOn(true);
        events.clear();
        view.failedSteps.clear();
        EXPECT_EQ(create(c.base), 1) << c.what;
        EXPECT_EQ(events, c.events) << c.what;
        EXPECT_EQ(view.failedSteps, std::vector<FailedStep>{c.step}) << c.what;
        EXPECT_FALSE(timer.isOn()) << c.what;
        // No page text may be left behind by a stopped run. In the read-only case the arranged
        // file is still there, so its content has to be empty.
        EXPECT_TRUE(!fs.has("/site/index.html") || fs.content("/site/index.html").empty())
            << c.what;
        fs = original;
    }
}

TEST_F(StaticPageTest, OtherFailuresAreNotShownAndTheRunGoesOn) {
    // A failure of the kind Other costs this page but not the run: create returns 0, the timer
    // stays on and no page exists. The view still hears which page was not written and at which
    // step.
    fs.writeFailure = Failure{FailureKind::Other, "/site/index.html", 28};
    timer.setOn(true);
    events.clear();
    EXPECT_EQ(create(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"not written /site/index.html"}));
    EXPECT_EQ(view.failedSteps, std::vector<FailedStep>{FailedStep::WriteFile});
    EXPECT_TRUE(timer.isOn());
    EXPECT_FALSE(fs.has("/site/index.html"));
}

TEST_F(StaticPageTest, AFileWhoseMetadataCannotBeReadKeepsItsRow) {
    useMarkerTexts();
    // The name comes from the folder's listing, so the row can still be made, with 0 for the size
    // and an empty date. A subfolder whose contents are denied is treated otherwise: it stops the
    // run, as tested above.
    fs.node("/site/readme.txt").denied = true;
    ASSERT_EQ(create(), 0);
    EXPECT_NE(
        fs.content("/site/index.html")
            .find(R"(<A HREF="readme.txt">readme.txt</A></TD><TD 5 >0</TD><TD 6 ></TD></TR>)"),
        std::string::npos);
}

} // namespace
} // namespace brevlane
