#include "WindowSetFixture.h"
#include "gui/runs/BrowseWindow.h"
#include "gui/runs/Report.h"
#include "gui/runs/SaveLog.h"
#include "gui/settings/AdvancedWindow.h"
#include "gui/shell/Editor.h"
#include "gui/shell/MenuCode.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <functional>

namespace brevlane {
namespace {

using testing::WindowSetFixture;
using Names = std::vector<std::string>;

// Records every show and hide of the watched windows, with the place a window is shown at.
class VisibilityLog : public QObject {
public:
    void watch(QWidget& window) { window.installEventFilter(this); }
    std::vector<std::string> steps;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWidget*>(watched);
        const std::string name = window->objectName().toStdString();
        if (event->type() == QEvent::Show)
            steps.push_back("show " + name + " at " + std::to_string(window->x()) + "," +
                            std::to_string(window->y()));
        else if (event->type() == QEvent::Hide)
            steps.push_back("hide " + name);
        return false;
    }
};

class WindowSetTest : public WindowSetFixture {
protected:
    std::vector<QMainWindow*> allWindows() {
        return {&windows.editor(), &windows.advancedWindow(), &windows.browseWindow(),
                &windows.report(), &windows.saveLog()};
    }
    // Looks without touching: asking the set for a window would make it.
    static std::vector<std::string> visibleWindows() {
        std::vector<std::string> names;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(window) && window->isVisible())
                names.push_back(window->objectName().toStdString());
        std::ranges::sort(names);
        return names;
    }
    // Clicks the button `name` of `window`.
    static void click(QWidget& window, const char* name) {
        auto* button = window.findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

TEST_F(WindowSetTest, StartShowsTheEditorAlone) {
    windows.start();
    EXPECT_EQ(visibleWindows(), Names{"Editor"});
    EXPECT_FALSE(windows.menuCode().Timer1().isActive());
    EXPECT_EQ(windows.menuCode().Timer1().interval(), 1000);
}

TEST_F(WindowSetTest, WindowsHaveTheirCaptionsAndFixedClientSizes) {
    const struct {
        std::function<QMainWindow&()> window;
        const char* caption;
        QSize client;
    } cases[] = {
        {[&]() -> QMainWindow& { return windows.editor(); }, "Brevlane", {473, 306}},
        {[&]() -> QMainWindow& { return windows.advancedWindow(); }, "Advanced", {473, 304}},
        {[&]() -> QMainWindow& { return windows.browseWindow(); }, "Create File(s)", {473, 306}},
        {[&]() -> QMainWindow& { return windows.report(); }, "File Report", {473, 306}},
        {[&]() -> QMainWindow& { return windows.saveLog(); }, "Save Log File", {473, 306}},
    };
    for (const auto& c : cases) {
        QMainWindow& window = c.window();
        window.show();
        EXPECT_EQ(window.windowTitle(), c.caption);
        EXPECT_EQ(window.centralWidget()->size(), c.client) << c.caption;
        EXPECT_EQ(window.minimumSize(), window.maximumSize()) << c.caption << " is resizable";
        EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint) << c.caption;
        EXPECT_FALSE(window.windowIcon().isNull()) << c.caption;
        window.hide();
    }
}

TEST_F(WindowSetTest, EveryMoveTakesThePlaceOfTheWindowItReplacesInItsOrder) {
    const QPoint place(211, 97);
    const struct {
        const char* trigger;
        std::function<QWidget&()> shownFirst; // visible before the trigger, at `place`
        std::function<void()> alsoShown;      // windows a run leaves visible besides
        std::function<void()> move;
        Names steps;
    } cases[] = {
        {"Editor: Next",
         [&]() -> QWidget& { return windows.editor(); },
         [] {},
         [&] { click(windows.editor(), "Next"); },
         {"show BrowseWindow at 211,97", "hide Editor"}},
        {"Editor: Advanced",
         [&]() -> QWidget& { return windows.editor(); },
         [] {},
         [&] { click(windows.editor(), "Advanced"); },
         {"show AdvancedWindow at 211,97", "hide Editor"}},
        {"AdvancedWindow: Ok",
         [&]() -> QWidget& { return windows.advancedWindow(); },
         [] {},
         [&] { click(windows.advancedWindow(), "OKButton"); },
         {"hide AdvancedWindow", "show Editor at 211,97"}},
        {"AdvancedWindow: Cancel",
         [&]() -> QWidget& { return windows.advancedWindow(); },
         [] {},
         [&] { click(windows.advancedWindow(), "CancelButton"); },
         {"hide AdvancedWindow", "show Editor at 211,97"}},
        {"BrowseWindow: Cancel",
         [&]() -> QWidget& { return windows.browseWindow(); },
         [] {},
         [&] { click(windows.browseWindow(), "CancelButton"); },
         {"hide BrowseWindow", "show Editor at 211,97"}},
        {"end of a successful run",
         [&]() -> QWidget& { return windows.browseWindow(); },
         [&] { windows.saveLog().show(); },
         [&] { windows.runSucceeded(); },
         {"hide BrowseWindow", "show Report at 211,97", "hide SaveLog"}},
        {"Report: Close",
         [&]() -> QWidget& { return windows.report(); },
         [] {},
         [&] { windows.reportClose(); },
         {"hide Report", "show Editor at 211,97"}},
        {"Report: Save Report",
         [&]() -> QWidget& { return windows.report(); },
         [] {},
         [&] { windows.reportSaveReport(); },
         {"hide Report", "show SaveLog at 211,97"}},
        {"SaveLog: Cancel",
         [&]() -> QWidget& { return windows.saveLog(); },
         [] {},
         [&] { windows.saveLogCancel(); },
         {"hide SaveLog", "show Report at 211,97"}},
        {"SaveLog: OK, log written",
         [&]() -> QWidget& { return windows.saveLog(); },
         [] {},
         [&] { windows.saveLogWritten(); },
         {"hide SaveLog", "show Editor at 211,97"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trigger);
        for (QMainWindow* window : allWindows()) {
            window->hide();
            window->move(17, 23); // every other window stands elsewhere
        }
        QWidget& first = c.shownFirst();
        first.move(place);
        first.show();
        c.alsoShown();
        VisibilityLog log;
        for (QMainWindow* window : allWindows())
            log.watch(*window);
        c.move();
        EXPECT_EQ(log.steps, c.steps);
    }
}

TEST_F(WindowSetTest, ADraggedWindowKeepsItsPlaceThroughCancelAndNext) {
    windows.start();
    windows.editor().move(40, 30);
    click(windows.editor(), "Next");
    EXPECT_EQ(windows.browseWindow().pos(), QPoint(40, 30));
    windows.browseWindow().move(320, 150); // the user drags the Create window
    click(windows.browseWindow(), "CancelButton");
    EXPECT_EQ(visibleWindows(), Names{"Editor"});
    EXPECT_EQ(windows.editor().pos(), QPoint(320, 150));
    click(windows.editor(), "Next");
    EXPECT_EQ(visibleWindows(), Names{"BrowseWindow"});
    EXPECT_EQ(windows.browseWindow().pos(), QPoint(320, 150));
}

TEST_F(WindowSetTest, ARepeatRunMovesTheReportToWhereTheCreateWindowLastStood) {
    windows.start();
    click(windows.editor(), "Next");
    windows.browseWindow().move(90, 60);
    windows.runSucceeded();
    windows.report().move(400, 300);
    windows.runSucceeded(); // the countdown's run, with Report visible
    EXPECT_EQ(visibleWindows(), Names{"Report"});
    EXPECT_EQ(windows.report().pos(), QPoint(90, 60));
}

TEST_F(WindowSetTest, ReportCloseResetsTheReport) {
    windows.runReport().addFolder("/srv/www/");
    windows.report().show();
    windows.reportClose();
    EXPECT_EQ(windows.runReport().text(), RunReport().text());
    EXPECT_EQ(visibleWindows(), Names{"Editor"});
}

// What the shutdown closed and released, in order.
struct ShutdownLog {
    explicit ShutdownLog(WindowSet& windows) : finished(&windows, &WindowSet::finished) {
        QObject::connect(&windows, &WindowSet::windowClosed,
                         [this](const QString& name) { closed.push_back(name.toStdString()); });
    }
    void watchRelease(QObject& object) {
        const std::string name = object.objectName().toStdString();
        QObject::connect(&object, &QObject::destroyed, [this, name] { released.push_back(name); });
    }
    Names closed, released;
    QSignalSpy finished;
};

TEST_F(WindowSetTest, ClosingAnyWindowByItsCloseBoxClosesEveryWindowOnceInOrder) {
    const Names closeOrder{"Editor",  "BrowseWindow",   "Report",
                           "SaveLog", "AdvancedWindow", "MenuCode"};
    const Names releaseOrder{"BrowseWindow", "Editor",         "Report",
                             "SaveLog",      "AdvancedWindow", "MenuCode"};
    for (const char* closedBox :
         {"Editor", "AdvancedWindow", "BrowseWindow", "Report", "SaveLog"}) {
        SCOPED_TRACE(closedBox);
        testing::RecordingPrompter ownPrompter;
        WindowSet set(fs, ownPrompter);
        ShutdownLog log(set);
        std::vector<QMainWindow*> made{&set.editor(), &set.advancedWindow(), &set.browseWindow(),
                                       &set.report(), &set.saveLog()};
        log.watchRelease(set.menuCode());
        QMainWindow* target = nullptr;
        for (QMainWindow* window : made) {
            log.watchRelease(*window);
            if (window->objectName() == closedBox) target = window;
        }
        set.menuCode().Timer1().start();
        target->show();
        EXPECT_TRUE(target->close());
        EXPECT_EQ(log.closed, closeOrder);
        EXPECT_FALSE(set.menuCode().Timer1().isActive());
        for (QMainWindow* window : made)
            EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
        EXPECT_TRUE(log.finished.wait(2000));
        EXPECT_EQ(log.released, releaseOrder);
        EXPECT_EQ(log.finished.count(), 1);
        EXPECT_TRUE(ownPrompter.shown.empty()) << "a close box asks nothing";
    }
}

TEST_F(WindowSetTest, ShutdownSkipsWindowsNeverMadeAndRunsOnce) {
    ShutdownLog log(windows);
    windows.start();
    log.watchRelease(windows.editor());
    log.watchRelease(windows.menuCode());
    click(windows.editor(), "Exit");
    windows.UnloadForms();
    EXPECT_EQ(log.closed, (Names{"Editor", "MenuCode"}));
    EXPECT_TRUE(log.finished.wait(2000));
    EXPECT_EQ(log.released, (Names{"Editor", "MenuCode"}));
    EXPECT_EQ(log.finished.count(), 1);
    EXPECT_TRUE(prompter.shown.empty()) << "the Exit button asks nothing";
}

TEST_F(WindowSetTest, ExitFromTheMenuAsksAndCancelChangesNothing) {
    windows.start();
    click(windows.editor(), "Next");
    windows.menuCode().Timer1().start();
    ShutdownLog log(windows);
    prompter.answers = {false};
    menuItem(windows.browseWindow(), "mfExit")->trigger();
    EXPECT_EQ(prompter.shown, Names{"question Quit Program?"});
    EXPECT_TRUE(log.closed.empty());
    EXPECT_EQ(visibleWindows(), Names{"BrowseWindow"});
    EXPECT_TRUE(windows.menuCode().Timer1().isActive()) << "a running countdown keeps counting";
    QTest::qWait(20);
    EXPECT_EQ(log.finished.count(), 0);

    prompter.answers = {true};
    menuItem(windows.browseWindow(), "mfExit")->trigger();
    EXPECT_EQ(log.closed, (Names{"Editor", "BrowseWindow", "MenuCode"}));
    EXPECT_TRUE(log.finished.wait(2000));
}

TEST_F(WindowSetTest, EveryWindowCarriesTheSameMenuReachingTheSameCommands) {
    const Names items{"mfNew", "mfOpen", "mfBar1", "mfSave", "mfSaveAs", "mfBar2", "mfExit"};
    for (QMainWindow* window : allWindows()) {
        SCOPED_TRACE(window->objectName().toStdString());
        const auto menus = window->menuBar()->actions();
        ASSERT_EQ(menus.size(), 2);
        EXPECT_EQ(menus[0]->text(), "&File");
        EXPECT_EQ(menus[0]->menu()->objectName(), "mFile");
        EXPECT_EQ(menus[1]->text(), "&Info");
        EXPECT_EQ(menus[1]->menu()->objectName(), "mHelp");
        Names names;
        for (QAction* action : menus[0]->menu()->actions())
            names.push_back(action->objectName().toStdString());
        EXPECT_EQ(names, items);
        const struct {
            const char* name;
            const char* caption;
            QKeySequence shortcut;
        } captions[] = {
            {"mfNew", "&New", QKeySequence("Ctrl+N")},
            {"mfOpen", "&Open", QKeySequence("Ctrl+O")},
            {"mfSave", "&Save", QKeySequence("Ctrl+S")},
            {"mfSaveAs", "Save &As", QKeySequence("Ctrl+Shift+S")},
            {"mfExit", "&Exit", {}},
            {"mhAbout", "&About", {}},
        };
        for (const auto& c : captions) {
            QAction* action = menuItem(*window, c.name);
            ASSERT_NE(action, nullptr);
            EXPECT_EQ(action->text(), c.caption);
            EXPECT_EQ(action->shortcut(), c.shortcut) << c.name;
        }
        EXPECT_TRUE(menuItem(*window, "mfBar1")->isSeparator());
        EXPECT_TRUE(menuItem(*window, "mfBar2")->isSeparator());

        prompter.shown.clear();
        prompter.answers = {false, false};
        menuItem(*window, "mhAbout")->trigger();
        menuItem(*window, "mfNew")->trigger();
        menuItem(*window, "mfOpen")->trigger();
        menuItem(*window, "mfSave")->trigger();
        menuItem(*window, "mfSaveAs")->trigger();
        menuItem(*window, "mfExit")->trigger();
        EXPECT_EQ(prompter.shown,
                  (Names{"Brevlane 1.4.0", "question Clear all text fields?", "open dialog",
                         "save dialog", "save dialog", "question Quit Program?"}));
    }
}

TEST_F(WindowSetTest, ShortcutsWorkInEveryVisibleWindow) {
    for (QMainWindow* window : allWindows()) {
        SCOPED_TRACE(window->objectName().toStdString());
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        prompter.shown.clear();
        prompter.answers = {false};
        QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(prompter.shown, (Names{"question Clear all text fields?", "open dialog",
                                         "save dialog", "save dialog"}));
        window->hide();
    }
}

} // namespace
} // namespace brevlane
