/*
 * Takes a finished run from the Report window into the Save Log window and checks what OK and
 * Cancel leave behind: the bytes of the log, the visible window and its place, and the report
 * text. Each test first calls reachSaveLog(), which ends with only that window showing. A log that
 * is written leads to the editor and resets the report; one that cannot be written keeps the
 * window and the report, and is told by an alert in the window or by the prompter, depending on
 * the failure.
 */
#include "RunWindowsFixture.h"
#include "gui/runs/BrowseWindow.h"
#include "gui/runs/Report.h"
#include "gui/runs/SaveLog.h"
#include "gui/shell/MenuCode.h"
#include "gui/widgets/DirectoryList.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <filesystem>
#include <sys/stat.h>

namespace brevlane {
namespace {

using testing::readFile;
using testing::RunWindowsFixture;
using Names = std::vector<std::string>;

class SaveLogWindowTest : public RunWindowsFixture {
protected:
    // A run over `site`, then Save Report.
    void reachSaveLog(const std::string& extraFolder = "sub") {
        dir.makeFolder("site/" + extraFolder);
        // Lies beside `site`, not in it, so the run does not list it and a test can choose it as
        // the place for a log.
        dir.makeFolder("logs");
        windows.start();
        windows.editorNext();
        windows.browseWindow().directoryList().open(top(), dir / "site");
        click(windows.browseWindow(), "Create");
        ASSERT_EQ(visibleWindows(), Names{"Report"});
        click(windows.report(), "SaveRpt");
        ASSERT_EQ(visibleWindows(), Names{"SaveLog"});
    }
    SaveLog& saveLog() { return windows.saveLog(); }
    std::string fileName() {
        return control<QLineEdit>(saveLog(), "FileName")->text().toStdString();
    }
};

TEST_F(SaveLogWindowTest, OkWritesTheReportBytesAndShowsTheEditorThere) {
    // A single byte E9 is not valid UTF-8, so the folder name survives in the report and the log
    // only if its bytes are never converted through text.
    const std::string odd = "caf\xe9";
    reachSaveLog(odd);
    EXPECT_EQ(control<QLineEdit>(saveLog(), "Address")->text().toStdString(), top());
    const std::string report = windows.runReport().text();
    ASSERT_NE(report.find(dir / ("site/" + odd + "/")), std::string::npos);
    // The window offers a name of its own; it is read before OK and not assumed, and the file gets
    // ".log" after it.
    const std::string stamp = fileName();
    saveLog().move(300, 200);
    click(saveLog(), "OKButton");

    EXPECT_EQ(readFile(dir / (stamp + ".log")), report);
    EXPECT_EQ(visibleWindows(), Names{"Editor"});
    EXPECT_EQ(windows.editor().pos(), QPoint(300, 200));
    EXPECT_EQ(windows.runReport().text(), "Sucessfully Created File(s) in:\r\n");
    EXPECT_EQ(control<QPlainTextEdit>(windows.report(), "RptList")->toPlainText(),
              "Sucessfully Created File(s) in:\n");
}

TEST_F(SaveLogWindowTest, TheLogGoesWhereAddressPointsAndReplacesAFile) {
    reachSaveLog();
    auto& list = saveLog().directoryList();
    const auto logs = list.findItems("logs", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(logs.size(), 1);
    // A double click opens the folder, and Address shows it at once: the log goes there.
    const QPoint at = list.visualItemRect(logs.front()).center();
    // The point comes from visualItemRect, which is in viewport coordinates, so the events go to
    // the viewport and not to the list itself.
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(list.path(), dir / "logs");
    EXPECT_EQ(control<QLineEdit>(saveLog(), "Address")->text().toStdString(), dir / "logs");
    // Longer than the new log, so a write that failed to cut the old file off would leave a tail
    // and break the comparison.
    dir.writeFile("logs/run.log", "an older log that is longer than the new one");
    type(saveLog(), "FileName", "run");
    const std::string report = windows.runReport().text();
    click(saveLog(), "OKButton");
    EXPECT_EQ(readFile(dir / "logs/run.log"), report);
    // The folder the window started in must not get a copy.
    EXPECT_FALSE(std::filesystem::exists(dir / "run.log"));
}

TEST_F(SaveLogWindowTest, AnEditedReportIsSavedAsTyped) {
    reachSaveLog();
    click(saveLog(), "CancelButton");
    auto* list = control<QPlainTextEdit>(windows.report(), "RptList");
    // With everything selected, the typing replaces the whole report, header included, and the log
    // must then hold these nine characters and no added line end.
    list->selectAll();
    QTest::keyClicks(list, "only this");
    click(windows.report(), "SaveRpt");
    type(saveLog(), "FileName", "edited");
    click(saveLog(), "OKButton");
    EXPECT_EQ(readFile(dir / "edited.log"), "only this");
}

TEST_F(SaveLogWindowTest, ANameWithASlashShowsAlert3AndACorrectedNameSaves) {
    reachSaveLog();
    const std::string report = windows.runReport().text();
    type(saveLog(), "FileName", "../escape");
    click(saveLog(), "OKButton");
    auto* alert = control<QGroupBox>(saveLog(), "Alert3");
    EXPECT_TRUE(alert->isVisible());
    EXPECT_FALSE(control<QGroupBox>(saveLog(), "Alert4")->isVisible());
    EXPECT_EQ(visibleWindows(), Names{"SaveLog"});
    // Taken as a path, the name would lead to the parent of the temporary folder.
    EXPECT_FALSE(std::filesystem::exists(dir / "../escape.log"));
    EXPECT_EQ(windows.runReport().text(), report);

    click(saveLog(), "OK1");
    EXPECT_FALSE(alert->isVisible());
    // Dismissing the alert must keep the report, as the second try below still has to write it.
    EXPECT_EQ(windows.runReport().text(), report) << "unlike the Create window's alerts";
    type(saveLog(), "FileName", "escape");
    click(saveLog(), "OKButton");
    EXPECT_EQ(readFile(dir / "escape.log"), report);
}

TEST_F(SaveLogWindowTest, AReadOnlyLogShowsAlert4AndStopsTheTimer) {
    reachSaveLog();
    dir.writeFile("locked.log", "old");
    ASSERT_EQ(::chmod((dir / "locked.log").c_str(), 0444), 0);
    // Started by hand, because the run in reachSaveLog() does not repeat and the test needs an
    // active timer to see it stopped.
    windows.menuCode().Timer1().start();
    type(saveLog(), "FileName", "locked");
    click(saveLog(), "OKButton");
    EXPECT_TRUE(control<QGroupBox>(saveLog(), "Alert4")->isVisible());
    EXPECT_FALSE(windows.menuCode().Timer1().isActive());
    EXPECT_EQ(readFile(dir / "locked.log"), "old");
}

TEST_F(SaveLogWindowTest, AFullDiskIsToldInAMessage) {
    reachSaveLog();
    // The path must equal folder plus leaf as the window passes them; the fixture's file system
    // then returns ENOSPC before the disk is touched.
    fs.full.insert(dir / "full.log");
    type(saveLog(), "FileName", "full");
    click(saveLog(), "OKButton");
    EXPECT_EQ(prompter.shown, Names{"The log file could not be written: no space left on device."});
    // The window stays up after the message, so the report is not lost and another place or name
    // can be tried.
    EXPECT_EQ(visibleWindows(), Names{"SaveLog"});
    EXPECT_FALSE(control<QGroupBox>(saveLog(), "Alert3")->isVisible());
}

TEST_F(SaveLogWindowTest, CancelReturnsToTheReportUnchanged) {
    reachSaveLog();
    const std::string report = windows.runReport().text();
    saveLog().move(50, 60);
    click(saveLog(), "CancelButton");
    EXPECT_EQ(visibleWindows(), Names{"Report"});
    // The report takes over the place of the window that was cancelled.
    EXPECT_EQ(windows.report().pos(), QPoint(50, 60));
    EXPECT_EQ(windows.runReport().text(), report);
}

} // namespace
} // namespace brevlane
