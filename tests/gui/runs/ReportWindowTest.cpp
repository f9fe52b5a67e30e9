/*
 * Drives the Report window and its countdown panel through the whole window set: a repeating run
 * is started from the Create window, the countdown is stepped, and then the windows, the pages on
 * disk and the report text are checked. Steps come from the fixture's tick(), which calls
 * UpdateTime and waits for a run it starts, so a test need not sit out real seconds. Pages deleted
 * beforehand show whether a later run took place. Settings travel both ways, since the interval
 * typed in the Create window fills the countdown and a new one typed in the panel goes back.
 */
#include "RunWindowsFixture.h"
#include "gui/runs/BrowseWindow.h"
#include "gui/runs/Report.h"
#include "gui/runs/SaveLog.h"
#include "gui/shell/MenuCode.h"
#include "gui/widgets/DirectoryList.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <filesystem>
#include <sys/stat.h>

namespace brevlane {
namespace {

using testing::RunWindowsFixture;
using Names = std::vector<std::string>;

// The report text holds CR LF line ends, while RptList gives the same text back with plain LF, so
// the two are compared with different literals.
const std::string header = "Sucessfully Created File(s) in:\r\n";

class ReportWindowTest : public RunWindowsFixture {
protected:
    Report& report() { return windows.report(); }
    QString text(const char* name) { return control<QLineEdit>(report(), name)->text(); }
    bool enabled(const char* name) { return control(report(), name)->isEnabled(); }

    // A first run from the Create window over `site`, repeating every `minutes`:`seconds`.
    void runRepeating(const char* minutes, const char* seconds) {
        dir.makeFolder("site/sub");
        windows.start();
        windows.editorNext();
        windows.browseWindow().directoryList().open(top(), dir / "site");
        click(windows.browseWindow(), "CreateCodeCheck");
        type(windows.browseWindow(), "RunTime", minutes);
        type(windows.browseWindow(), "RunTimeSec", seconds);
        // click() returns only after the run has ended, so the tests begin with the first run
        // done.
        click(windows.browseWindow(), "Create");
    }

    // Removes the pages, so the next run shows by writing them again.
    void removePages() {
        std::filesystem::remove(dir / "site/index.html");
        std::filesystem::remove(dir / "site/sub/index.html");
    }
    // Looks only at whether the file exists, so a page left from an earlier run counts too; call
    // removePages() first when a new run is to be shown.
    bool pagesWritten() { return std::filesystem::exists(dir / "site/sub/index.html"); }
};

TEST_F(ReportWindowTest, ARepeatingRunLeavesTheCountdownCountingInTheCountingLook) {
    runRepeating("0", "3");
    EXPECT_EQ(visibleWindows(), Names{"Report"});
    EXPECT_TRUE(windows.menuCode().Timer1().isActive());
    EXPECT_TRUE(control(report(), "TimerFrame")->isVisible());
    EXPECT_EQ(text("MinText"), "0");
    EXPECT_EQ(text("SecText"), "3");
    EXPECT_EQ(control<QPushButton>(report(), "TimerButton")->text(), "S&top");
    // While the time counts, neither the report nor the interval can be worked on; the timer has
    // to be stopped first.
    for (const char* name : {"SaveRpt", "RptClose", "SetMin", "SetSec", "MinText", "SecText"})
        EXPECT_FALSE(enabled(name)) << name;
    EXPECT_FALSE(control(report(), "Text1")->isVisible());
}

TEST_F(ReportWindowTest, TicksCountDownAndTheDueTickRunsAgainMovingTheReport) {
    runRepeating("0", "2");
    ASSERT_TRUE(pagesWritten());
    // The report is moved 40 right and 30 down of the Create window, so finding it back at that
    // window's place after the due tick shows that the run placed it anew.
    const QPoint createWindowPlace = windows.browseWindow().pos();
    report().move(createWindowPlace + QPoint(40, 30));
    removePages();

    tick();
    EXPECT_EQ(text("SecText"), "1");
    EXPECT_FALSE(pagesWritten());
    // From 0:2 the first tick shows 1 and runs nothing; the second is due, runs, and sets the
    // display back to 2 for the next round.
    tick();
    EXPECT_TRUE(pagesWritten());
    EXPECT_EQ(report().pos(), createWindowPlace);
    EXPECT_EQ(visibleWindows(), Names{"Report"});
    EXPECT_EQ(text("SecText"), "2");
    EXPECT_TRUE(windows.menuCode().Timer1().isActive());
}

TEST_F(ReportWindowTest, StopAndStartFromTheTimerButton) {
    runRepeating("1", "0");
    tick();
    EXPECT_EQ(text("MinText"), "0");
    // The minute is turned into 60 seconds on a tick of its own: 1:0 becomes 0:60, not 0:59.
    EXPECT_EQ(text("SecText"), "60");

    click(report(), "TimerButton");
    EXPECT_FALSE(windows.menuCode().Timer1().isActive());
    EXPECT_EQ(control<QPushButton>(report(), "TimerButton")->text(), "S&tart");
    for (const char* name : {"SaveRpt", "RptClose", "SetMin", "SetSec"})
        EXPECT_TRUE(enabled(name)) << name;
    // Stopping keeps the time that was left on display.
    EXPECT_EQ(text("SecText"), "60");

    type(report(), "SetSec", "7");
    click(report(), "TimerButton");
    EXPECT_TRUE(windows.menuCode().Timer1().isActive());
    // Only the seconds were typed, yet the minutes are back at 1: Start loads the whole interval,
    // here 1:7, and does not go on from the 0:60 left at the stop.
    EXPECT_EQ(text("MinText"), "1");
    EXPECT_EQ(text("SecText"), "7");
    EXPECT_EQ(control<QLineEdit>(windows.browseWindow(), "RunTimeSec")->text(), "7");
}

TEST_F(ReportWindowTest, LettersInSetNewTimeAreRefusedAndReachTheCreateWindow) {
    runRepeating("0", "5");
    click(report(), "TimerButton"); // stop
    type(report(), "SetSec", "soon");
    click(report(), "TimerButton");
    EXPECT_EQ(prompter.shown, Names{"Only numbers are allowed in the timer text box."});
    EXPECT_FALSE(windows.menuCode().Timer1().isActive());
    EXPECT_EQ(control<QPushButton>(report(), "TimerButton")->text(), "S&tart");
    // The refused text is still copied to the Create window; only the start of the timer is held
    // back.
    EXPECT_EQ(control<QLineEdit>(windows.browseWindow(), "RunTimeSec")->text(), "soon");
}

TEST_F(ReportWindowTest, AFailedCountdownRunHaltsUntilStartIsPressed) {
    runRepeating("0", "1");
    ASSERT_TRUE(windows.menuCode().Timer1().isActive());
    removePages();
    dir.writeFile("site/sub/index.html", "locked");
    // Read-only, so the run that the next tick starts fails at this page. With an interval of one
    // second, a single tick is due.
    ASSERT_EQ(::chmod((dir / "site/sub/index.html").c_str(), 0444), 0);

    tick();
    EXPECT_FALSE(windows.menuCode().Timer1().isActive());
    // The alert waits in the hidden Create window.
    EXPECT_FALSE(control(windows.browseWindow(), "Alert2")->isHidden());
    // The caption stays "S&top" although the timer is halted, so the next press has to start it in
    // spite of what the button says.
    EXPECT_EQ(control<QPushButton>(report(), "TimerButton")->text(), "S&top");
    EXPECT_EQ(text("SecText"), "1");

    ASSERT_EQ(::chmod((dir / "site/sub/index.html").c_str(), 0644), 0);
    click(report(), "TimerButton");
    EXPECT_TRUE(windows.menuCode().Timer1().isActive());
    EXPECT_EQ(control<QPushButton>(report(), "TimerButton")->text(), "S&top");
}

TEST_F(ReportWindowTest, ARunDueWhileAModalBoxIsOpenWaitsForItToClose) {
    runRepeating("0", "1");
    removePages();
    QDialog box(&report());
    box.setModal(true);
    box.show();
    // Without a box that Qt counts as modal, the ticks below would prove nothing about waiting.
    ASSERT_EQ(QApplication::activeModalWidget(), &box);
    tick();
    tick();
    EXPECT_FALSE(pagesWritten());
    box.hide();
    // Two due ticks passed without a run while the box was open; the first one after it closes
    // runs.
    tick();
    EXPECT_TRUE(pagesWritten());
}

TEST_F(ReportWindowTest, CloseGoesToTheEditorAndResetsTheReportAndThePanel) {
    runRepeating("0", "9");
    click(report(), "TimerButton"); // stop: Close is usable only then
    report().move(222, 111);
    click(report(), "RptClose");
    EXPECT_EQ(visibleWindows(), Names{"Editor"});
    // The editor opens where the report stood when it was closed.
    EXPECT_EQ(windows.editor().pos(), QPoint(222, 111));
    EXPECT_EQ(windows.runReport().text(), header);
    EXPECT_EQ(control<QPlainTextEdit>(report(), "RptList")->toPlainText(),
              "Sucessfully Created File(s) in:\n");
    EXPECT_EQ(text("MinText"), "");
    EXPECT_EQ(text("SecText"), "");
    EXPECT_EQ(text("SetMin"), "0");
    EXPECT_EQ(text("SetSec"), "0");
    EXPECT_FALSE(windows.menuCode().Timer1().isActive());
    EXPECT_EQ(control<QPushButton>(report(), "TimerButton")->text(), "S&tart");
    // Only the panel on the report is cleared; the Create window keeps its repeat setting and its
    // 9 seconds.
    EXPECT_TRUE(control<QCheckBox>(windows.browseWindow(), "CreateCodeCheck")->isChecked());
    EXPECT_EQ(control<QLineEdit>(windows.browseWindow(), "RunTimeSec")->text(), "9");
}

TEST_F(ReportWindowTest, AnEditOfTheReportIsTheReport) {
    runRepeating("0", "0");
    click(report(), "TimerButton");
    auto* list = control<QPlainTextEdit>(report(), "RptList");
    list->moveCursor(QTextCursor::End);
    QTest::keyClicks(list, "checked by me");
    EXPECT_TRUE(windows.runReport().text().ends_with(dir / "site/sub/" + "checked by me"));
    // Typing in RptList, which works with LF, must not cost the report its CR LF line ends around
    // the earlier entries.
    EXPECT_NE(windows.runReport().text().find("\r\n" + dir / "site/" + "\r\n"), std::string::npos);
}

} // namespace
} // namespace brevlane
