/*
 * These tests run the page-writing driver on a real folder tree under a temporary folder, then
 * compare the files on disk, the report text and the list of effects. The view and the timer
 * append to one shared vector, so their order relative to each other can be checked. Most tests
 * prepare the tree and the settings, call run(), and look at what it left. Report, settings, view,
 * timer and tree outlive a run, so a later run() in the same test starts from the state of the one
 * before. Tests that need another start folder build their own view and driver.
 */
#include "FixedClock.h"
#include "RecordingRunView.h"
#include "TempDir.h"
#include "core/platform/PosixFileSystem.h"
#include "core/run/Run.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace brevlane {
namespace {

using testing::FixedClock;
using testing::readFile;
using testing::RecordingRunView;
using testing::RecordingTimer;
using testing::TempDir;

// Hour, minute and second have one digit each, so the expected texts also show the zero padding:
// 09:05:07 in the report, 090507 at the end of the log name.
const LocalDateTime december14th2004{2004, 12, 14, 9, 5, 7};

// A run over a real tree in a temporary folder, with every effect recorded.
class RunDriverTest : public ::testing::Test {
protected:
    RunOutcome run() { return run(clock); }
    RunOutcome run(const Clock& withClock) {
        // Only the events start empty for each run. The report and the view's recorded failures
        // are kept, so the driver has to reset the report itself.
        events.clear();
        // The view is passed twice because it fills two roles: it answers the driver's questions
        // and it receives the events of the walk.
        RunDriver driver({fs, withClock, view, view, timer, page, settings, report});
        return driver.CreateFiles();
    }

    // The report's folder lines, relative to the temporary folder.
    std::vector<std::string> visited() const {
        std::vector<std::string> lines;
        const std::string& text = report.text();
        // The first empty line ends the heading, whether or not a date line stands before it.
        // Without any folder there is no empty line, and the result is an empty list.
        std::size_t start = text.find("\r\n\r\n");
        if (start == std::string::npos) return lines;
        start += 4;
        // With <= a text that ends in a line end gives one more, empty entry, so a stray final
        // line end would show up in the comparisons.
        while (start <= text.size()) {
            const auto end = text.find("\r\n", start);
            std::string line = text.substr(start, end == std::string::npos ? end : end - start);
            // The start folder itself becomes "", and a line outside the temporary folder is kept
            // whole, so it stands out in a failed comparison.
            lines.push_back(line.starts_with(dir.path()) ? line.substr(dir.path().size()) : line);
            if (end == std::string::npos) break;
            start = end + 2;
        }
        return lines;
    }

    // The order of these members matters: view is built from events and dir.path(), and timer from
    // events, so both sources must be declared first.
    TempDir dir;
    PosixFileSystem fs;
    FixedClock clock{december14th2004};
    std::vector<std::string> events;
    RecordingRunView view{events, dir.path()};
    RecordingTimer timer{events};
    PageSettings page;
    RunSettings settings;
    RunReport report;
};

// The folders are made in another order than the expected one, so the result cannot come from the
// order of creation.
TEST_F(RunDriverTest, WalksDepthFirstEachFolderBeforeItsSubfolders) {
    for (const char* folder : {"b/y", "a/x/deep", "a/W", ".hidden"})
        dir.makeFolder(folder);
    settings.rules.showHidden = true; // a dot name sorts first
    ASSERT_EQ(run(), RunOutcome::Done);
    EXPECT_EQ(visited(), (std::vector<std::string>{"", ".hidden/", "a/", "a/W/", "a/x/",
                                                   "a/x/deep/", "b/", "b/y/"}));
    for (const char* folder : {"", ".hidden/", "a/", "a/W/", "a/x/", "a/x/deep/", "b/", "b/y/"})
        EXPECT_TRUE(std::filesystem::exists(dir / (std::string(folder) + "index.html"))) << folder;
}

TEST_F(RunDriverTest, SuccessfulRunLeavesTheReportAndItsEffectsInOrder) {
    dir.makeFolder("docs");
    ASSERT_EQ(run(), RunOutcome::Done);
    EXPECT_EQ(report.text(), "12/14/04 09:05:07\r\nSucessfully Created File(s) in:\r\n\r\n" +
                                 dir.path() + "\r\n" + dir.path() + "docs/");
    // A single run asks for no interval check, so no "check" entry appears. The timer is switched
    // off before the start and again after the success.
    EXPECT_EQ(events,
              (std::vector<std::string>{"timer off", "started",
                                        "succeeded, log name 121404349090507", "timer off"}));
    // The test does not set Address: the driver stores the start folder it got from the view
    // there.
    EXPECT_EQ(settings.Address, dir.path());
}

TEST_F(RunDriverTest, StartFolderWithoutFinalSlashGetsOne) {
    // dir.path() ends in a slash, and cutting the last character gives the same folder without it.
    RecordingRunView plainView{events, dir.path().substr(0, dir.path().size() - 1)};
    RunDriver driver({fs, clock, plainView, plainView, timer, page, settings, report});
    ASSERT_EQ(driver.CreateFiles(), RunOutcome::Done);
    EXPECT_TRUE(report.text().ends_with("\r\n\r\n" + dir.path()));
}

TEST_F(RunDriverTest, TimerRulesOfRepeatingAndSingleRuns) {
    const struct {
        const char* what;
        bool repeat;
        // The view's answer to the interval check: 0 lets the run go on, 1 refuses it.
        std::int16_t check;
        bool readOnlyPage;
        RunOutcome result;
        // For the refused run, true means the running countdown was left alone; for the successful
        // repeat, it means the timer was started again.
        bool timerAfter;
    } cases[] = {
        {"single run", false, 0, false, RunOutcome::Done, false},
        {"repeat, success", true, 0, false, RunOutcome::Done, true},
        {"repeat, failed page", true, 0, true, RunOutcome::Stopped, false},
        {"repeat, interval refused", true, 1, false, RunOutcome::Refused, true},
    };
    // The cases share one tree, view and timer, and the refused case must stay last because the
    // events are compared after the loop.
    for (const auto& c : cases) {
        settings.CreateCodeCheck = c.repeat;
        view.checkAnswer = c.check;
        if (c.readOnlyPage) {
            // The file is written before its mode changes, while it can still be opened for
            // writing.
            dir.writeFile("index.html", "");
            ::chmod((dir / "index.html").c_str(), 0444);
        }
        // run() clears the events first, so this call leaves no entry in the list checked at the
        // end.
        timer.setOn(true); // a countdown was running
        EXPECT_EQ(run(), c.result) << c.what;
        EXPECT_EQ(timer.isOn(), c.timerAfter) << c.what;
        ::chmod((dir / "index.html").c_str(), 0644);
    }
    // A refused interval changes nothing at all.
    EXPECT_EQ(events, std::vector<std::string>{"check 1"});
}

TEST_F(RunDriverTest, RepeatingRunPausesTheTimerWhileItRuns) {
    settings.CreateCodeCheck = true;
    // Starts as true so that the test also fails if the visit hook is not called at all.
    bool onDuringRun = true;
    view.onVisit = [&](const std::string&) { onDuringRun = timer.isOn(); };
    ASSERT_EQ(run(), RunOutcome::Done);
    EXPECT_FALSE(onDuringRun);
    EXPECT_EQ(events.front(), "check 0");
    EXPECT_EQ(events.back(), "timer on");
}

TEST_F(RunDriverTest, ReadOnlyPageInTheThirdFolderStopsTheRunThere) {
    for (const char* folder : {"a", "b", "c"})
        dir.makeFolder(folder);
    dir.writeFile("b/index.html", "protected");
    ::chmod((dir / "b/index.html").c_str(), 0444);
    settings.CreateCodeCheck = true;
    ASSERT_EQ(run(), RunOutcome::Stopped);
    // A stopped run gets no date line, and the folder where it stopped is still listed last.
    EXPECT_EQ(report.text(), "Sucessfully Created File(s) in:\r\n\r\n" + dir.path() + "\r\n" +
                                 dir.path() + "a/\r\n" + dir.path() + "b/");
    // The repeat timer is switched on after the check and paused before the start. After the
    // failure it is not switched on again.
    EXPECT_EQ(events, (std::vector<std::string>{"check 0", "timer on", "timer off", "started",
                                                "stopped ReadOnly " + dir.path() + "b/index.html",
                                                "timer off", "timer off"}));
    EXPECT_EQ(readFile(dir / "b/index.html"), "protected");
    EXPECT_FALSE(std::filesystem::exists(dir / "c/index.html"));
}

TEST_F(RunDriverTest, FolderThatVanishesBeforeItsTurnStopsTheRunWithTheNameAlert) {
    for (const char* folder : {"a", "b", "c"})
        dir.makeFolder(folder);
    // The hook gets the full folder path with its final slash. It acts during the visit to a, so b
    // is gone when its own turn comes.
    view.onVisit = [&](const std::string& folder) {
        if (folder == dir / "a/")
            std::filesystem::remove_all(dir / "b"); // and what the run wrote into it
    };
    ASSERT_EQ(run(), RunOutcome::Stopped);
    EXPECT_EQ(visited(), (std::vector<std::string>{"", "a/", "b/"}));
    // The alert names the folder, or the page in it, whichever the failing call had.
    EXPECT_NE(std::find_if(events.begin(), events.end(),
                           [&](const std::string& event) {
                               return event.starts_with("stopped CheckFileName " + dir.path() +
                                                        "b/");
                           }),
              events.end());
    // c sorts after b, so the run must have ended before reaching it.
    EXPECT_FALSE(std::filesystem::exists(dir / "c/index.html"));
}

// A base name that would make hidden pages or write outside each folder is refused before the
// walk, with the alert for a bad name, the repeat timer off and nothing written.
TEST_F(RunDriverTest, ABadBaseNameIsRefusedWithTheNameAlertBeforeAnyPage) {
    dir.makeFolder("sub");
    settings.CreateCodeCheck = true;
    for (const char* base : {"", ".", ".index", "../escape", "a/b"}) {
        settings.FileName = base;
        EXPECT_EQ(run(), RunOutcome::Refused) << base;
        // The alert joins start folder, base name and extension unchanged: "../escape" gives the
        // start folder followed by "../escape.html", and an empty base gives ".html".
        const std::string alerted = dir.path() + base + ".html";
        // There is no "started" entry: the name is refused after the interval check and the timer
        // calls, but before the run begins.
        EXPECT_EQ(events,
                  (std::vector<std::string>{"check 0", "timer on", "timer off",
                                            "stopped CheckFileName " + alerted, "timer off"}))
            << base;
        ASSERT_EQ(view.failedSteps.size(), 1u);
        // run() does not empty this list, so it is cleared here for the size check of the next
        // base name to hold.
        view.failedSteps.clear();
        EXPECT_FALSE(timer.isOn());
        std::vector<std::string> written;
        for (const auto& item : std::filesystem::recursive_directory_iterator(dir.path()))
            if (!item.is_directory()) written.push_back(item.path());
        EXPECT_EQ(written, std::vector<std::string>{}) << base;
        // This path lies beside the temporary folder, where the listing above does not look.
        EXPECT_FALSE(std::filesystem::exists(dir / "../escape.html"));
    }
}

TEST_F(RunDriverTest, LinksToFoldersAreListedButNeverWalked) {
    dir.makeFolder("a/b");
    // The link leads back to the start folder, so a walk that followed it would pass through
    // a/b/loop again and again.
    std::filesystem::create_directory_symlink(dir.path(), dir / "a/b/loop");
    ASSERT_EQ(run(), RunOutcome::Done);
    EXPECT_EQ(visited(), (std::vector<std::string>{"", "a/", "a/b/"}));
    // No page is written through the link, so it leads to the folder, not to a page in it.
    EXPECT_NE(readFile(dir / "a/b/index.html").find(R"(<A HREF="loop/">loop</A>)"),
              std::string::npos);
}

TEST_F(RunDriverTest, DeepTreeGetsAPageOnEveryLevel) {
    std::string deepest;
    for (int level = 0; level < 500; ++level)
        deepest += "d/";
    dir.makeFolder(deepest);
    dir.writeFile(deepest + "leaf.txt", "12345");
    ASSERT_EQ(run(), RunOutcome::Done);
    // 500 nested folders and the start folder itself.
    EXPECT_EQ(visited().size(), 501u);
    EXPECT_TRUE(std::filesystem::exists(dir / (deepest + "index.html")));
    // The top page's folder size counts the file at the bottom and every page written below.
    std::uint64_t below = 5;
    std::string folder;
    // The sum starts at the page in the first d/ and leaves out the top page, which lies beside
    // that folder and not in it.
    for (int level = 0; level < 500; ++level) {
        folder += "d/";
        below += std::filesystem::file_size(dir / (folder + "index.html"));
    }
    EXPECT_NE(readFile(dir / "index.html")
                  .find(R"(<TD  Class="info" >)" + std::to_string(below) + "</TD>"),
              std::string::npos);
}

TEST_F(RunDriverTest, SecondRunStartsAFreshReportAndListsTheFirstRunsPage) {
    dir.makeFolder("docs");
    // The searches below expect the size cell directly after the name cell, with no date column
    // between them.
    page.cDateFileCreated = false;
    ASSERT_EQ(run(), RunOutcome::Done);
    // Read before the second run, since the size expected below is that of the page the first run
    // left.
    const std::string firstPage = readFile(dir / "docs/index.html");
    ASSERT_EQ(run(), RunOutcome::Done);
    EXPECT_EQ(visited(), (std::vector<std::string>{"", "docs/"}));
    // The first and the last match are the same, so the heading occurs once and the second run did
    // not append to the old report.
    EXPECT_EQ(report.text().find("Sucessfully"), report.text().rfind("Sucessfully"));
    const std::string root = readFile(dir / "index.html");
    EXPECT_NE(root.find(R"(<A HREF="index.html">index.html</A></TD><TD  Class="info" >)"),
              std::string::npos);
    // The folder size of docs now counts the page the first run wrote into it.
    EXPECT_NE(
        root.find("docs</A></TD><TD  Class=\"info\" >" + std::to_string(firstPage.size()) + "<"),
        std::string::npos);
}

TEST_F(RunDriverTest, AFolderMadeAnewBetweenRunsGetsItsPage) {
    dir.makeFolder("a/b");
    ASSERT_EQ(run(), RunOutcome::Done);
    // The new folders have the old paths but no pages, and fs is the same object in both runs, so
    // a path met before must not count as done.
    std::filesystem::remove_all(dir / "a");
    dir.makeFolder("a/b");
    ASSERT_EQ(run(), RunOutcome::Done);
    EXPECT_TRUE(std::filesystem::exists(dir / "a/index.html"));
    EXPECT_TRUE(std::filesystem::exists(dir / "a/b/index.html"));
}

TEST_F(RunDriverTest, RepeatRunOnASettledTreeRewritesNoPage) {
    dir.makeFolder("a/b");
    dir.writeFile("a/file.txt", "data");
    const auto pages = [&] {
        std::vector<std::pair<ino_t, std::string>> found;
        for (const char* leaf : {"index.html", "a/index.html", "a/b/index.html"}) {
            struct stat info {};
            ::stat((dir / leaf).c_str(), &info);
            // The inode number shows when a new file took the page's place, even if its bytes are
            // the same.
            found.emplace_back(info.st_ino, readFile(dir / leaf));
        }
        return found;
    };
    // A page lists itself as it stands once written, and folder sizes count the pages below:
    // the first run leaves the tree as the next finds it. Pages are dated by the clock the
    // file system keeps.
    const SystemClock systemClock;
    ASSERT_EQ(run(systemClock), RunOutcome::Done);
    const auto settled = pages();
    ASSERT_EQ(run(systemClock), RunOutcome::Done);
    EXPECT_EQ(pages(), settled);
    // A page edited by hand is put back, and only that one.
    dir.writeFile("a/b/index.html", "edited");
    // Taken after the edit, so that the comparison shows what the run changed and not what the
    // edit did.
    const auto edited = pages();
    ASSERT_EQ(run(systemClock), RunOutcome::Done);
    const auto repaired = pages();
    // The two upper pages count the size of the lowest one. Once that has its old bytes back,
    // their figures are right again and they stay as they were.
    EXPECT_EQ(repaired[0], edited[0]);
    EXPECT_EQ(repaired[1], edited[1]);
    // Only the text is compared, because putting the page back may give it another inode.
    EXPECT_EQ(repaired[2].second, settled[2].second);

    // The read-only check still comes first.
    ::chmod((dir / "a/index.html").c_str(), 0444);
    EXPECT_EQ(run(), RunOutcome::Stopped);
}

TEST_F(RunDriverTest, HostileNamesOnDiskAreListedAndLinkedSafely) {
    for (const char* name : {"a&b<c>.txt", "x\"y'z", "100% #1?.txt", "\xff\xfe.txt"})
        dir.writeFile(name, "z");
    dir.makeFolder("\"><img src=x onerror=alert(2)>");
    ASSERT_EQ(run(), RunOutcome::Done);
    const std::string root = readFile(dir / "index.html");
    // The same name is written in two ways: percent-encoded in the link, where & becomes %26, and
    // HTML-escaped in the visible text, where it becomes &amp;.
    EXPECT_NE(root.find(R"(<A HREF="a%26b%3Cc%3E.txt">a&amp;b&lt;c&gt;.txt</A>)"),
              std::string::npos);
    // Left bare, the ? or # would end the path part of the link, and the % would start an escape.
    EXPECT_NE(root.find(R"(<A HREF="100%25%20%231%3F.txt">100% #1?.txt</A>)"), std::string::npos);
    // These bytes are not valid UTF-8. The link encodes them one by one, and the visible text
    // keeps them unchanged.
    EXPECT_NE(root.find("<A HREF=\"%FF%FE.txt\">\xff\xfe.txt</A>"), std::string::npos);
    // Only the folder name is encoded; the slash before index.html stays a separator.
    EXPECT_NE(
        root.find(R"(<A HREF="%22%3E%3Cimg%20src%3Dx%20onerror%3Dalert%282%29%3E/index.html">)"),
        std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir / "\"><img src=x onerror=alert(2)>/index.html"));
}

TEST_F(RunDriverTest, EmptyStartFolderRefusesTheRunWithTheLocationMessage) {
    RecordingRunView noFolder{events, ""};
    RunDriver driver({fs, clock, noFolder, noFolder, timer, page, settings, report});
    EXPECT_EQ(driver.CreateFiles(), RunOutcome::Refused);
    EXPECT_EQ(events.back(), "refused Please enter a file location to save new files");
    EXPECT_FALSE(std::filesystem::exists(dir / "index.html"));
}

} // namespace
} // namespace brevlane
