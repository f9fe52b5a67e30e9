/*
 * These tests cover the links that lead from a listing page back towards the start folder: the
 * trail of folder names, the link to the parent folder and the parent row. The text builders are
 * checked one by one, then withWaysUp, which puts their output into a copy of the page settings or
 * returns nothing when no change is needed. That copy is what the page writers then use. The last
 * test runs a whole tree and follows each upward link in its pages to see that it ends at a
 * written page.
 */
#include "core/pages/WaysUp.h"

#include "FakeFileSystem.h"
#include "FixedClock.h"
#include "RecordingRunView.h"
#include "core/pages/ScriptPage.h"
#include "core/run/Run.h"

#include <gtest/gtest.h>
#include <regex>

namespace brevlane {
namespace {

using testing::FakeFileSystem;
using testing::RecordingRunView;
using testing::RecordingTimer;

TEST(WaysUp, LinksUpAreRelativeAndEncodeTheBaseName) {
    EXPECT_EQ(upLink(1, "index", "html"), "../index.html");
    // The # has to become %23, or a browser would take the rest of the address for a fragment and
    // ask for another page.
    EXPECT_EQ(upLink(3, "my page#1", "asp"), "../../../my%20page%231.asp");
    EXPECT_EQ(upLink(0, "index", "html"), "index.html");
}

TEST(WaysUp, TrailRunsFromTheStartFolderDownAndNeverAboveIt) {
    // Both paths end in a slash. An ancestor's link has as many steps up as it lies above the
    // folder, and the folder itself is plain text. At the start folder the parent link is missing
    // too. For the folder seven levels down, six ancestors lie below the top; the nearest three
    // keep their links, so the mark stands for 6 - 3 = 3 folders.
    const struct {
        std::string start;
        std::string folder;
        std::string want;
    } cases[] = {
        {"/srv/www/", "/srv/www/",
         R"(<nav class="trail" aria-label="Folders from the top">)"
         R"(<span aria-current="page">www</span></nav>)"},
        {"/", "/",
         R"(<nav class="trail" aria-label="Folders from the top">)"
         R"(<span aria-current="page">/</span></nav>)"},
        {"/srv/www/", "/srv/www/a b/<i>&'/",
         R"(<nav class="trail" aria-label="Folders from the top">)"
         R"(<a href="../../index.html">www</a><span class="sep" aria-hidden="true">/</span>)"
         R"(<a href="../index.html">a b</a><span class="sep" aria-hidden="true">/</span>)"
         R"(<span aria-current="page">&lt;i&gt;&amp;&#39;</span></nav>)"
         R"(<p class="up"><a rel="up" href="../index.html">Parent folder</a></p>)"},
        {"/", "/x/",
         R"(<nav class="trail" aria-label="Folders from the top">)"
         R"(<a href="../index.html">/</a><span class="sep" aria-hidden="true">/</span>)"
         R"(<span aria-current="page">x</span></nav>)"
         R"(<p class="up"><a rel="up" href="../index.html">Parent folder</a></p>)"},
        // Five below the top: one folder between the top and the nearest three stays a link.
        {"/s/", "/s/a/b/c/d/e/",
         R"(<nav class="trail" aria-label="Folders from the top">)"
         R"(<a href="../../../../../index.html">s</a><span class="sep" aria-hidden="true">/</span>)"
         R"(<a href="../../../../index.html">a</a><span class="sep" aria-hidden="true">/</span>)"
         R"(<a href="../../../index.html">b</a><span class="sep" aria-hidden="true">/</span>)"
         R"(<a href="../../index.html">c</a><span class="sep" aria-hidden="true">/</span>)"
         R"(<a href="../index.html">d</a><span class="sep" aria-hidden="true">/</span>)"
         R"(<span aria-current="page">e</span></nav>)"
         R"(<p class="up"><a rel="up" href="../index.html">Parent folder</a></p>)"},
        // Seven below: the three between give way to one mark.
        {"/s/", "/s/a/b/c/d/e/f/g/",
         R"(<nav class="trail" aria-label="Folders from the top">)"
         R"(<a href="../../../../../../../index.html">s</a><span class="sep" aria-hidden="true">/</span>)"
         R"(<span class="gap" title="3 folders">&#8230;</span><span class="sep" aria-hidden="true">/</span>)"
         R"(<a href="../../../index.html">d</a><span class="sep" aria-hidden="true">/</span>)"
         R"(<a href="../../index.html">e</a><span class="sep" aria-hidden="true">/</span>)"
         R"(<a href="../index.html">f</a><span class="sep" aria-hidden="true">/</span>)"
         R"(<span aria-current="page">g</span></nav>)"
         R"(<p class="up"><a rel="up" href="../index.html">Parent folder</a></p>)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trailText(c.start, c.folder, "index", "html"), c.want) << c.folder;
}

// Each level down adds one step up to the top's link, and nothing else that grows.
TEST(WaysUp, TrailGrowsByOneStepUpPerLevel) {
    // The length has to stay linear in the depth. The nearest links have a fixed number of steps
    // up and the folders between share one mark, so just the top's link gets longer. With a link
    // for each ancestor the steps would add up quadratically.
    std::string folder = "/s/";
    std::size_t previous = 0;
    for (std::size_t depth = 1; depth <= 2000; ++depth) {
        folder += "d/";
        // The first levels are left out because links are still being added there and then give
        // way to the mark, so the length jumps.
        const std::size_t size = trailText("/s/", folder, "index", "html").size();
        // Past the first levels the only other growth is a digit of the count between.
        if (depth > nearCrumbs + 3) {
            // One more step up is three characters, and a count that goes from 9 to 10 adds a
            // fourth. The sizes are unsigned, so a trail that shrank would wrap to a huge number
            // and fail as well.
            EXPECT_LE(size - previous, 4u) << depth;
        }
        previous = size;
    }
    // Three characters for each of the 2000 levels, plus 600 for everything that does not grow.
    EXPECT_LT(previous, 3 * 2000 + 600);
}

TEST(WaysUp, ParentRowIsAFolderRowWithTheColumnsOfThePage) {
    PageSettings page;
    page.FolderRow = "F";
    page.td1 = "1";
    page.td2 = "2";
    page.td3 = "3";
    // The size and date cells are empty but present, so the row has as many columns as the others.
    // They go when their column is switched off.
    EXPECT_EQ(parentRowText(page, "index", "html"),
              R"(<TR F ><TD 1 ><A HREF="../index.html">..</A></TD><TD 2 ></TD><TD 3 ></TD></TR>)");
    page.cFileSize = false;
    page.cDateFileCreated = false;
    EXPECT_EQ(parentRowText(page, "index", "asp"),
              R"(<TR F ><TD 1 ><A HREF="../index.asp">..</A></TD></TR>)");
}

TEST(WaysUp, TheDefaultTemplateIsLeftAsItIsUnlessAsked) {
    const PageSettings page;
    EXPECT_FALSE(withWaysUp(page, "/s/", "/s/a/", "index", "html", {}));
    // Asking for a date changes nothing by itself, because the default template has no mark where
    // it could be shown.
    EXPECT_FALSE(withWaysUp(page, "/s/", "/s/a/", "index", "html", {.date = DateShown::Modified}));
    // Never above the top.
    EXPECT_FALSE(withWaysUp(page, "/s/", "/s/", "index", "html", {.parentLink = true}));
    const auto below = withWaysUp(page, "/s/", "/s/a/", "index", "html", {.parentLink = true});
    ASSERT_TRUE(below);
    // The row, and what keeps it first when the template's script sorts.
    EXPECT_EQ(below->htmlStart, page.htmlStart + parentRowText(page, "index", "html") +
                                    std::string(parentRowKeeper(page)));
    // The keeper works by replacing the template script's own splitRows function, so it has to
    // follow the template in the page.
    EXPECT_NE(parentRowKeeper(page).find("splitRows = function"), std::string_view::npos);
    EXPECT_EQ(below->htmlEnd, page.htmlEnd);
    // A template that does not sort with that script gets the row alone.
    PageSettings plain = page;
    // This start text has a table but none of the sorting script, so there is nothing for the
    // keeper to replace.
    plain.htmlStart = "<TABLE id=\"List\">";
    EXPECT_EQ(parentRowKeeper(plain), "");
    EXPECT_EQ(withWaysUp(plain, "/s/", "/s/a/", "index", "html", {.parentLink = true})->htmlStart,
              plain.htmlStart + parentRowText(plain, "index", "html"));
}

TEST(WaysUp, MarksAreReplacedWhereverTheTemplatesHoldThem) {
    PageSettings page;
    // The trail's mark stands in both the start and the end text, and both places have to be
    // filled.
    page.htmlStart =
        std::string("<head>") + std::string(datesMark) + "</head>" + std::string(trailMark);
    page.htmlEnd = std::string(trailMark) + "end";
    const auto made =
        withWaysUp(page, "/s/", "/s/a/", "index", "html", {.date = DateShown::Modified});
    // The parent link was not asked for here. The marks alone are reason enough to return changed
    // settings.
    ASSERT_TRUE(made);
    const std::string trail = trailText("/s/", "/s/a/", "index", "html");
    EXPECT_EQ(made->htmlStart,
              R"(<head><meta name="brevlane-dates" content="modified"></head>)" + trail);
    EXPECT_EQ(made->htmlEnd, trail + "end");
    EXPECT_TRUE(wantsTimes(page));
    EXPECT_FALSE(wantsTimes(PageSettings{}));
}

// A folder name is outside input; in a server-script page it must not open or close a script
// block, nor become markup.
TEST(WaysUp, HostileFolderNamesStayTextInServerScriptPages) {
    PageSettings page;
    page.htmlStart = "<body>" + std::string(trailMark);
    // The slash inside the closing tag separates folders as well, so this page lies three levels
    // below /s/, and the pieces of the tag fall into two names.
    const std::string folder = "/s/<%=Now%>/a\"><script>x</script>/";
    const auto made = withWaysUp(page, "/s/", folder, "index", "asp", {.parentLink = true});
    ASSERT_TRUE(made);
    const std::string text = scriptPageText(*made, folder, "index", "asp", true, true);
    const std::string plain = scriptPageText(page, folder, "index", "asp", true, true);
    // The way up adds text only before the first script block, and none of it is script.
    const std::string added = made->htmlStart.substr(page.htmlStart.size() - trailMark.size());
    // The first script block must be the page's own, which begins two characters after the start
    // text. An earlier one could come only from a folder name.
    EXPECT_EQ(text.find("<%"), made->htmlStart.size() + 2);
    EXPECT_EQ(added.find('<' + std::string("%")), std::string::npos);
    EXPECT_EQ(added.find("%>"), std::string::npos);
    EXPECT_EQ(added.find("<script"), std::string::npos);
    EXPECT_NE(added.find("&lt;%=Now%&gt;"), std::string::npos);
    // Behind the start text the two pages have to be identical, so the way up has no influence on
    // the script itself.
    EXPECT_EQ(text.substr(made->htmlStart.size()), plain.substr(page.htmlStart.size()));
}

// Every link of a run's pages, followed from the page that holds it, leads to a page the run
// wrote, inside the start folder: for the trail and for the parent row, html and asp.
TEST(WaysUp, EveryLinkUpOfARunLeadsToAPageOfTheRun) {
    for (const std::string kind : {"html", "asp"}) {
        FakeFileSystem fs;
        // This folder lies above the start folder and gets no page, so a link with one step too
        // many would be caught.
        fs.addFolder("/srv");
        fs.addFolder("/srv/top");
        fs.addFolder("/srv/top/a");
        fs.addFolder("/srv/top/a/b c");
        fs.addFolder("/srv/top/a/b c/d");
        fs.addFolder("/srv/top/e");
        PageSettings page;
        page.htmlStart = "<body>" + std::string(trailMark);
        RunSettings run;
        run.Address = "/srv/top";
        run.FileName = "start here";
        run.CodeSelect = kind == "asp" ? ListingKind::asp() : ListingKind::html();
        std::vector<std::string> events;
        RecordingRunView view{events};
        RecordingTimer timer{events};
        RunReport report;
        const testing::FixedClock clock({2004, 12, 14, 9, 5, 7});
        RunDriver driver({fs, clock, view, view, timer, page, run, report});
        // Unlike a single writeOne, execute goes through the whole tree, so the pages that the
        // links point to exist as well.
        ASSERT_EQ(brevlane::Run(fs, clock, page, run, 2, {.parentLink = true}).execute(driver),
                  RunOutcome::Done);

        const std::string leaf = "start here." + kind;
        // The links are counted because the loop below would also pass if the expression found
        // none.
        int followed = 0;
        for (const std::string folder :
             {"/srv/top/", "/srv/top/a/", "/srv/top/a/b c/", "/srv/top/a/b c/d/", "/srv/top/e/"}) {
            const std::string& text = fs.content(folder + leaf);
            // The expression wants at least one step up, so links down to subfolders are left out.
            // It takes both spellings of the attribute, since the trail writes it small and the
            // parent row in capitals. The base name appears encoded here but with its space in
            // leaf.
            const std::regex up(R"((?:href|HREF)="((?:\.\./)+)start%20here\.)" + kind + "\"");
            for (auto it = std::sregex_iterator(text.begin(), text.end(), up);
                 it != std::sregex_iterator(); ++it) {
                std::string target = folder;
                // Each step is three characters long. The search starts before the closing slash,
                // so it finds the one in front of the last name: /srv/top/a/ has 11 characters,
                // the search from 9 finds the slash at 8, and /srv/top/ is left.
                for (std::size_t ups = (*it)[1].length() / 3; ups > 0; --ups)
                    target.erase(target.rfind('/', target.size() - 2) + 1);
                EXPECT_TRUE(target.starts_with("/srv/top/")) << folder << " -> " << target;
                EXPECT_TRUE(fs.has(target + leaf)) << folder << " -> " << target;
                ++followed;
            }
            // The comparison works both ways: the start folder must have neither the parent link
            // nor the parent row, and the other pages must have both.
            const bool top = folder == "/srv/top/";
            EXPECT_EQ(text.find("rel=\"up\"") == std::string::npos, top) << folder;
            EXPECT_EQ(text.find(">..</A>") == std::string::npos, top) << folder;
        }
        // Trail links: 0 + 1 + 2 + 3 + 1, parent links and rows: 2 on each of 4 pages.
        EXPECT_EQ(followed, 7 + 8) << kind;
    }
}

} // namespace
} // namespace brevlane
