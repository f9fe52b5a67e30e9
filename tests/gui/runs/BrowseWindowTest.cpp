#include "gui/runs/BrowseWindow.h"

#include "RunWindowsFixture.h"
#include "gui/runs/Report.h"
#include "gui/runs/SaveLog.h"
#include "gui/shell/MenuCode.h"
#include "gui/widgets/AlertPanel.h"
#include "gui/widgets/DirectoryList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <filesystem>
#include <regex>
#include <sys/stat.h>

namespace brevlane {
namespace {

using testing::readFile;
using testing::RunWindowsFixture;
using Names = std::vector<std::string>;

const std::string header = "Sucessfully Created File(s) in:\r\n";

class BrowseWindowTest : public RunWindowsFixture {
protected:
    BrowseWindow& browse() { return windows.browseWindow(); }
    // Next from the Editor, as a user reaches the window.
    void reachCreateWindow() {
        windows.start();
        windows.editorNext();
    }
    // Opens `relative` below the temporary folder in the Create window's list.
    void openFolder(const std::string& relative) {
        browse().directoryList().open(top(), dir / relative);
    }
};

TEST_F(BrowseWindowTest, FirstShowHasTheStartStatesOfItsTable) {
    reachCreateWindow();
    EXPECT_EQ(visibleWindows(), Names{"BrowseWindow"});
    auto* codeSelect = control<QComboBox>(browse(), "CodeSelect");
    EXPECT_EQ(codeSelect->count(), 2);
    EXPECT_EQ(codeSelect->itemText(0), "html");
    EXPECT_EQ(codeSelect->itemText(1), "asp");
    EXPECT_EQ(codeSelect->currentText(), "html");
    EXPECT_FALSE(codeSelect->isEditable());
    EXPECT_EQ(control<QLineEdit>(browse(), "FileName")->text(), "index");
    EXPECT_EQ(control<QLineEdit>(browse(), "Address")->text().toStdString(), top());
    EXPECT_TRUE(control<QLineEdit>(browse(), "Address")->isReadOnly());
    EXPECT_EQ(browse().directoryList().path(), top());
    for (const char* name : {"RunTime", "RunTimeSec"}) {
        EXPECT_EQ(control<QLineEdit>(browse(), name)->text(), "0") << name;
        EXPECT_FALSE(control<QLineEdit>(browse(), name)->isEnabled()) << name;
    }
    EXPECT_FALSE(control<QCheckBox>(browse(), "CreateCodeCheck")->isChecked());
    EXPECT_EQ(control<QPlainTextEdit>(browse(), "Note1")->toPlainText(),
              "A file will be created in \neach folder, starting in \nthe folder specified \n"
              "and ending with the \nlast subfoler it \ncontains. If a file with \n"
              "the same name exists, \nit will be overwritten \nwhen you proceed.");
    EXPECT_FALSE(control<QGroupBox>(browse(), "Alert1")->isVisible());
    EXPECT_FALSE(control<QGroupBox>(browse(), "Alert2")->isVisible());
    EXPECT_EQ(windows.run().Address, top());
}

TEST_F(BrowseWindowTest, TheRepeatSwitchEnablesTheIntervalAndShowsTheTimerPanel) {
    reachCreateWindow();
    auto* frame = control<QGroupBox>(windows.report(), "TimerFrame");
    EXPECT_TRUE(frame->isHidden());
    type(browse(), "RunTime", "x"); // disabled: typing changes nothing
    EXPECT_EQ(windows.run().RunTime, "0");

    click(browse(), "CreateCodeCheck");
    EXPECT_TRUE(windows.run().CreateCodeCheck);
    EXPECT_FALSE(frame->isHidden());
    type(browse(), "RunTime", "12");
    type(browse(), "RunTimeSec", "5");
    EXPECT_EQ(windows.run().RunTime, "12");
    EXPECT_EQ(windows.run().RunTimeSec, "5");

    click(browse(), "CreateCodeCheck");
    EXPECT_FALSE(windows.run().CreateCodeCheck);
    EXPECT_TRUE(frame->isHidden());
    EXPECT_FALSE(control<QLineEdit>(browse(), "RunTime")->isEnabled());
    EXPECT_EQ(control<QLineEdit>(browse(), "RunTime")->text(), "12");
    EXPECT_EQ(windows.run().RunTimeSec, "5");
}

TEST_F(BrowseWindowTest, AddressShowsTheFolderTheRunWillStartInAtEveryMoment) {
    dir.makeFolder("site/docs");
    reachCreateWindow();
    auto& list = browse().directoryList();
    const auto address = [&] {
        return control<QLineEdit>(browse(), "Address")->text().toStdString();
    };
    const auto item = [&](const char* name) {
        const auto found = list.findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1) << name;
        return found.value(0);
    };
    const std::string homeDrive = list.root();
    const struct {
        const char* how;
        std::function<void()> open;
        std::string opened;
    } moves[] = {
        {"a double click",
         [&] {
             const QPoint at = list.visualItemRect(item("site")).center();
             QTest::mousePress(list.viewport(), Qt::LeftButton, {}, at);
             QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
         },
         dir / "site"},
        {"Enter on a folder",
         [&] {
             list.setCurrentItem(item("docs"));
             QTest::keyClick(&list, Qt::Key_Return);
         },
         dir / "site/docs"},
        // A drive opens at the folder last open on it: this tree, when it lies on the root.
        {"the root's drive", [&] { list.setDrive("/"); },
         homeDrive == "/" ? dir / "site/docs" : "/"},
        {"the tree's drive", [&] { list.setDrive(homeDrive); }, dir / "site/docs"},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.how);
        move.open();
        EXPECT_EQ(list.path(), move.opened);
        EXPECT_EQ(address(), move.opened);
        EXPECT_EQ(windows.run().Address, list.path());
    }
    list.open(top(), dir / "site/docs");
    click(browse(), "Create");
    EXPECT_TRUE(std::filesystem::exists(dir / "site/docs/index.html"));
    EXPECT_FALSE(std::filesystem::exists(dir / "site/index.html"));
}

TEST_F(BrowseWindowTest, LettersInTheMinutesStopTheRunAndReachThePanel) {
    dir.makeFolder("site");
    reachCreateWindow();
    openFolder("site");
    click(browse(), "CreateCodeCheck");
    type(browse(), "RunTime", "ten");
    click(browse(), "Create");
    EXPECT_EQ(prompter.shown, Names{"Only numbers are allowed in the timer text box."});
    EXPECT_EQ(visibleWindows(), Names{"BrowseWindow"});
    EXPECT_FALSE(windows.menuCode().Timer1().isActive());
    EXPECT_FALSE(std::filesystem::exists(dir / "site/index.html"));
    EXPECT_EQ(control<QLineEdit>(windows.report(), "MinText")->text(), "ten");
    EXPECT_EQ(control<QLineEdit>(windows.report(), "SetMin")->text(), "ten");
}

TEST_F(BrowseWindowTest, ASuccessfulRunShowsTheReportWhereTheCreateWindowStood) {
    const std::string odd = "caf\xe9";
    for (const std::string& folder :
         {std::string("site/a/deep"), std::string("site/b"), "site/" + odd})
        dir.makeFolder(folder);
    reachCreateWindow();
    browse().move(137, 91);
    openFolder("site");
    click(browse(), "Create");

    EXPECT_EQ(visibleWindows(), Names{"Report"});
    EXPECT_EQ(windows.report().pos(), QPoint(137, 91));
    for (const std::string& folder :
         Names{"site/", "site/a/", "site/a/deep/", "site/b/", "site/" + odd + "/"})
        EXPECT_TRUE(std::filesystem::exists(dir / (folder + "index.html"))) << folder;
    const std::string& text = windows.runReport().text();
    EXPECT_TRUE(text.ends_with(header + "\r\n" + dir / "site/" + "\r\n" + dir / "site/a/" + "\r\n" +
                               dir / "site/a/deep/" + "\r\n" + dir / "site/b/" + "\r\n" +
                               dir / ("site/" + odd + "/")))
        << text;
    EXPECT_EQ(control<QPlainTextEdit>(windows.report(), "RptList")->toPlainText(),
              QString::fromLocal8Bit(text).replace("\r\n", "\n"));
    const std::string stamp =
        control<QLineEdit>(windows.saveLog(), "FileName")->text().toStdString();
    EXPECT_TRUE(std::regex_match(stamp, std::regex("[0-9]{2}[0-9]{2}[0-9]{2}[0-9]{1,3}[0-9]{6}")))
        << stamp;
    EXPECT_FALSE(windows.menuCode().Timer1().isActive());
    EXPECT_EQ(control<QPlainTextEdit>(browse(), "Note1")->toPlainText().toStdString(),
              "A file will be created in each folder, starting in the folder specified and "
              "ending with the last subfoler it contains. If a file with the same name exists, "
              "it will be overwritten when you proceed.");
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(BrowseWindowTest, TheRunNoteIsShownInRedWhileThePagesAreWritten) {
    dir.makeFolder("site/a");
    reachCreateWindow();
    openFolder("site");
    auto* note = control<QPlainTextEdit>(browse(), "Note1");
    auto* reportNote = control<QPlainTextEdit>(windows.report(), "Text1");
    const QColor idleColour = note->palette().color(QPalette::Text);
    std::vector<std::string> seen;
    fs.onWrite = [&](const std::string& path) {
        seen.push_back(
            path.substr(dir.path().size()) + ": " + note->toPlainText().toStdString() + " in " +
            note->palette().color(QPalette::Text).name().toStdString() + "; " +
            (reportNote->isHidden() ? "hidden" : reportNote->toPlainText().toStdString()));
    };
    click(browse(), "Create");
    EXPECT_EQ(seen, (Names{"site/index.html: Generating pages, please wait... in #ff0000; "
                           "Generating pages, please wait...",
                           "site/a/index.html: Generating pages, please wait... in #ff0000; "
                           "Generating pages, please wait..."}));
    EXPECT_TRUE(reportNote->isHidden());
    EXPECT_EQ(note->palette().color(QPalette::Text), idleColour);
}

TEST_F(BrowseWindowTest, AReadOnlyPageInTheThirdFolderShowsAlert2OverTheButtons) {
    for (const char* folder : {"site/a", "site/b/below", "site/c"})
        dir.makeFolder(folder);
    dir.writeFile("site/b/index.html", "kept");
    ASSERT_EQ(::chmod((dir / "site/b/index.html").c_str(), 0444), 0);
    reachCreateWindow();
    openFolder("site");
    click(browse(), "Create");

    EXPECT_EQ(visibleWindows(), Names{"BrowseWindow"});
    auto* alert = control<QGroupBox>(browse(), "Alert2");
    EXPECT_TRUE(alert->isVisible());
    EXPECT_FALSE(control<QGroupBox>(browse(), "Alert1")->isVisible());
    for (const char* button : {"Create", "CancelButton"}) {
        QWidget* covered = control(browse(), button);
        const QPoint centre = covered->mapTo(browse().client(), covered->rect().center());
        QWidget* top = browse().client()->childAt(centre);
        EXPECT_TRUE(top == alert || alert->isAncestorOf(top)) << button << " is not covered";
    }
    EXPECT_EQ(windows.runReport().text(), header + "\r\n" + dir / "site/" + "\r\n" +
                                              dir / "site/a/" + "\r\n" + dir / "site/b/");
    EXPECT_EQ(readFile(dir / "site/b/index.html"), "kept");
    EXPECT_FALSE(std::filesystem::exists(dir / "site/c/index.html"));
    EXPECT_FALSE(windows.menuCode().Timer1().isActive());

    click(browse(), "OK2");
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(windows.runReport().text(), header);
    EXPECT_EQ(control<QPlainTextEdit>(windows.report(), "RptList")->toPlainText(),
              "Sucessfully Created File(s) in:\n");
}

// A name holding "/", empty or starting with "." (which would make every page a hidden file)
// gets the bad-name alert, and nothing is written.
TEST_F(BrowseWindowTest, ABadPageNameShowsAlert1AndWritesNothing) {
    dir.makeFolder("site/sub");
    reachCreateWindow();
    openFolder("site");
    for (const char* name : {"no/such", "", ".", ".index", "../up"}) {
        type(browse(), "FileName", name);
        click(browse(), "Create");
        EXPECT_EQ(visibleWindows(), Names{"BrowseWindow"}) << name;
        EXPECT_TRUE(control<QGroupBox>(browse(), "Alert1")->isVisible()) << name;
        EXPECT_FALSE(control<QGroupBox>(browse(), "Alert2")->isVisible()) << name;
        click(browse(), "OK1");
        EXPECT_FALSE(control<QGroupBox>(browse(), "Alert1")->isVisible()) << name;
    }
    std::vector<std::string> written;
    for (const auto& item : std::filesystem::recursive_directory_iterator(dir / "site"))
        if (!item.is_directory()) written.push_back(item.path());
    EXPECT_EQ(written, Names{});
    EXPECT_FALSE(std::filesystem::exists(dir / "up.html"));
}

TEST_F(BrowseWindowTest, PagesAFullDiskRefusedAreNamedAfterTheRun) {
    dir.makeFolder("site/a");
    fs.full.insert(dir / "site/a/index.html");
    reachCreateWindow();
    openFolder("site");
    click(browse(), "Create");
    EXPECT_EQ(visibleWindows(), Names{"Report"});
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown.front(), "1 page could not be written; the run went on without "
                                      "them:\n" +
                                          dir / "site/a/index.html" + ": no space left on device");
    EXPECT_TRUE(std::filesystem::exists(dir / "site/index.html"));
}

TEST_F(BrowseWindowTest, CancelKeepsEveryFieldForTheNextVisit) {
    dir.makeFolder("site");
    reachCreateWindow();
    openFolder("site");
    type(browse(), "FileName", "listing");
    control<QComboBox>(browse(), "CodeSelect")->setCurrentIndex(1);
    click(browse(), "CreateCodeCheck");
    type(browse(), "RunTimeSec", "30");
    click(browse(), "CancelButton");
    EXPECT_EQ(visibleWindows(), Names{"Editor"});
    windows.editorNext();
    EXPECT_EQ(control<QLineEdit>(browse(), "FileName")->text(), "listing");
    EXPECT_EQ(control<QComboBox>(browse(), "CodeSelect")->currentText(), "asp");
    EXPECT_TRUE(control<QCheckBox>(browse(), "CreateCodeCheck")->isChecked());
    EXPECT_EQ(control<QLineEdit>(browse(), "RunTimeSec")->text(), "30");
    EXPECT_EQ(browse().directoryList().path(), dir / "site");
    EXPECT_EQ(windows.run().CodeSelect, ListingKind::asp());
}

TEST_F(BrowseWindowTest, AnAspRunWritesServerScriptPages) {
    dir.makeFolder("site");
    reachCreateWindow();
    openFolder("site");
    control<QComboBox>(browse(), "CodeSelect")->setCurrentIndex(1);
    click(browse(), "Create");
    EXPECT_TRUE(std::filesystem::exists(dir / "site/index.asp"));
    EXPECT_FALSE(std::filesystem::exists(dir / "site/index.html"));
}

} // namespace
} // namespace brevlane
