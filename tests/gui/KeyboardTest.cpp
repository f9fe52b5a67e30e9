// Every window by keyboard alone: access keys, Escape, Enter, and the keys of an alert panel.
#include "gui/runs/BrowseWindow.h"
#include "gui/runs/Report.h"
#include "gui/runs/SaveLog.h"
#include "gui/settings/AdvancedWindow.h"
#include "gui/widgets/DirectoryList.h"
#include "runs/RunWindowsFixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QMenuBar>
#include <filesystem>
#include <map>

namespace brevlane {
namespace {

using Names = std::vector<std::string>;

class KeyboardTest : public testing::RunWindowsFixture {
public:
    // The windows as a user reaches them, each shown, active and returned.
    QMainWindow& editor() { return activate(editorShown()); }
    QMainWindow& advanced() {
        editorShown();
        windows.editorAdvanced();
        return activate(windows.advancedWindow());
    }
    QMainWindow& advancedWithTypedType() {
        QMainWindow& window = advanced();
        auto* box = window.findChild<QLineEdit*>("FileAdd");
        QTest::mouseClick(box, Qt::LeftButton); // empties the box
        QTest::keyClicks(box, ".pdf");
        return window;
    }
    QMainWindow& browse() { return activate(browseShown()); }
    QMainWindow& browseWithAlert() {
        browseShown();
        windows.browseWindow().showAlert(RunAlert::ReadOnly, dir / "site/index.html");
        return activate(windows.browseWindow());
    }
    QMainWindow& report() { return activate(reportShown()); }
    QMainWindow& counting() {
        browseShown();
        click(windows.browseWindow(), "CreateCodeCheck");
        click(windows.browseWindow(), "Create");
        return activate(windows.report());
    }
    QMainWindow& saveLog() {
        reportShown();
        click(windows.report(), "SaveRpt");
        return activate(windows.saveLog());
    }
    QMainWindow& saveLogWithAlert() {
        saveLog();
        type(windows.saveLog(), "FileName", "no/such");
        click(windows.saveLog(), "OKButton");
        return activate(windows.saveLog());
    }

    // A key as the window system delivers it: to the widget with the keyboard.
    static void press(QMainWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : &window, key, modifiers);
    }

    WindowSet& set() { return windows; }
    const std::string& folder() const { return dir.path(); }
    void runEnds() { waitForRun(); }
    static QWidget* find(QWidget& window, const char* name) { return control(window, name); }
    static Names shown() { return visibleWindows(); }

protected:
    QMainWindow& editorShown() {
        windows.start();
        return windows.editor();
    }
    BrowseWindow& browseShown() {
        dir.makeFolder("site/a");
        editorShown();
        windows.editorNext();
        windows.browseWindow().directoryList().open(top(), dir / "site");
        return windows.browseWindow();
    }
    Report& reportShown() {
        browseShown();
        click(windows.browseWindow(), "Create");
        return windows.report();
    }
    static QMainWindow& activate(QMainWindow& window) {
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window)) << window.objectName().toStdString();
        return window;
    }
};

// The access key of a caption ("&Next": Alt+N), empty when it has none.
QKeySequence accessKey(const QString& caption) {
    return QKeySequence::mnemonic(caption);
}

// The controls of `window` a user can reach by an access key as it stands now, by key: the
// shown buttons and check boxes, the labels that lend theirs to a control, the menus.
std::multimap<QString, std::string> accessKeys(QMainWindow& window, Names& withoutKey) {
    std::multimap<QString, std::string> keys;
    const auto add = [&](const QString& caption, const QString& name) {
        const QKeySequence key = accessKey(caption);
        if (key.isEmpty())
            withoutKey.push_back(name.toStdString());
        else
            keys.emplace(key.toString(), name.toStdString());
    };
    for (QAction* menu : window.menuBar()->actions())
        add(menu->text(), menu->menu()->objectName());
    std::set<QWidget*> lentTo;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->buddy() == nullptr || !label->isVisibleTo(&window)) continue;
        add(label->text(), label->objectName() + " for " + label->buddy()->objectName());
        lentTo.insert(label->buddy());
    }
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&window) || lentTo.contains(button)) continue;
        add(button->text(), button->objectName());
    }
    return keys;
}

struct WindowState {
    const char* name;
    QMainWindow& (KeyboardTest::*reach)();
};

std::ostream& operator<<(std::ostream& out, const WindowState& state) {
    return out << state.name;
}

class AccessKeyTest : public KeyboardTest, public ::testing::WithParamInterface<WindowState> {};

TEST_P(AccessKeyTest, NoTwoControlsShareAKeyAndEveryButtonHasOne) {
    QMainWindow& window = (this->*GetParam().reach)();
    Names withoutKey;
    const auto keys = accessKeys(window, withoutKey);
    EXPECT_EQ(withoutKey, Names{});
    for (auto at = keys.begin(); at != keys.end(); ++at) {
        const auto next = std::next(at);
        if (next != keys.end() && next->first == at->first) {
            ADD_FAILURE() << at->second << " and " << next->second << " share "
                          << at->first.toStdString();
        }
    }
    // A screen reader hears the caption without its marker.
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (button->text().isEmpty()) continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name),
                  QString(button->text()).remove(QLatin1Char('&')))
            << button->objectName().toStdString();
    }
}

const WindowState windowStates[] = {
    {"Editor", &KeyboardTest::editor},   {"Advanced", &KeyboardTest::advanced},
    {"Create", &KeyboardTest::browse},   {"CreateUnderAnAlert", &KeyboardTest::browseWithAlert},
    {"Report", &KeyboardTest::report},   {"ReportCounting", &KeyboardTest::counting},
    {"SaveLog", &KeyboardTest::saveLog}, {"SaveLogUnderAnAlert", &KeyboardTest::saveLogWithAlert},
};

INSTANTIATE_TEST_SUITE_P(Windows, AccessKeyTest, ::testing::ValuesIn(windowStates),
                         [](const auto& row) { return std::string(row.param.name); });

struct KeyCase {
    const char* name;
    QMainWindow& (KeyboardTest::*reach)();
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Checks what the key did.
    std::function<void(KeyboardTest&)> expect;
};

std::ostream& operator<<(std::ostream& out, const KeyCase& c) {
    return out << c.name;
}

class KeyEffectTest : public KeyboardTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyEffectTest, KeyDoesWhatTheButtonDoes) {
    const KeyCase& c = GetParam();
    QMainWindow& window = (this->*c.reach)();
    press(window, c.key, c.modifiers);
    // An access key shows its button pressed for a moment, and clicks when it comes up.
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            for (QWidget* top : QApplication::topLevelWidgets())
                for (QAbstractButton* button : top->findChildren<QAbstractButton*>())
                    if (button->isDown()) return false;
            return true;
        },
        2000));
    runEnds();
    c.expect(*this);
}

const auto shows = [](Names expected) {
    return [expected](KeyboardTest&) { EXPECT_EQ(KeyboardTest::shown(), expected); };
};

const auto alertAnswered = [](const char* window, const char* alert, const char* okButton) {
    return [=](KeyboardTest&) {
        QWidget* shown = QApplication::activeWindow();
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(shown->objectName().toStdString(), window);
        EXPECT_TRUE(KeyboardTest::find(*shown, alert)->isHidden());
        QWidget* covered = KeyboardTest::find(*shown, okButton);
        EXPECT_TRUE(covered->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), covered) << "the keyboard is back on the buttons";
    };
};

const KeyCase keyCases[] = {
    {"EditorAltNIsNext", &KeyboardTest::editor, Qt::Key_N, Qt::AltModifier,
     shows({"BrowseWindow"})},
    {"EditorAltAIsAdvanced", &KeyboardTest::editor, Qt::Key_A, Qt::AltModifier,
     shows({"AdvancedWindow"})},
    {"EditorAltSSwitchesFileSize", &KeyboardTest::editor, Qt::Key_S, Qt::AltModifier,
     [](KeyboardTest& t) { EXPECT_FALSE(t.set().page().cFileSize); }},
    {"EditorAltDSwitchesDateCreated", &KeyboardTest::editor, Qt::Key_D, Qt::AltModifier,
     [](KeyboardTest& t) { EXPECT_FALSE(t.set().page().cDateFileCreated); }},
    {"EditorAltXIsExit", &KeyboardTest::editor, Qt::Key_X, Qt::AltModifier,
     [](KeyboardTest& t) { EXPECT_TRUE(t.set().shuttingDown()); }},
    {"AdvancedEscapeIsCancel", &KeyboardTest::advanced, Qt::Key_Escape, {}, shows({"Editor"})},
    {"AdvancedAltCIsCancel", &KeyboardTest::advanced, Qt::Key_C, Qt::AltModifier,
     shows({"Editor"})},
    {"AdvancedAltOIsOk", &KeyboardTest::advanced, Qt::Key_O, Qt::AltModifier, shows({"Editor"})},
    {"AdvancedAltAIsAdd", &KeyboardTest::advancedWithTypedType, Qt::Key_A, Qt::AltModifier,
     [](KeyboardTest& t) {
         EXPECT_EQ(t.set().page().FileList, Names{"pdf"});
         EXPECT_EQ(KeyboardTest::shown(), Names{"AdvancedWindow"});
     }},
    {"CreateEscapeIsCancel", &KeyboardTest::browse, Qt::Key_Escape, {}, shows({"Editor"})},
    {"CreateAltCIsCancel", &KeyboardTest::browse, Qt::Key_C, Qt::AltModifier, shows({"Editor"})},
    {"CreateAltRIsCreate", &KeyboardTest::browse, Qt::Key_R, Qt::AltModifier,
     [](KeyboardTest& t) {
         EXPECT_EQ(KeyboardTest::shown(), Names{"Report"});
         EXPECT_TRUE(std::filesystem::exists(t.folder() + "site/a/index.html"));
     }},
    {"CreateAltESwitchesTheRepeatOn", &KeyboardTest::browse, Qt::Key_E, Qt::AltModifier,
     [](KeyboardTest& t) {
         auto* box = qobject_cast<QCheckBox*>(
             KeyboardTest::find(t.set().browseWindow(), "CreateCodeCheck"));
         EXPECT_EQ(QApplication::focusWidget(), box);
         EXPECT_TRUE(QTest::qWaitFor([&] { return box->isChecked(); }, 2000));
         EXPECT_TRUE(t.set().run().CreateCodeCheck);
     }},
    {"CreateEscapeUnderAnAlertDoesNothing",
     &KeyboardTest::browseWithAlert,
     Qt::Key_Escape,
     {},
     [](KeyboardTest& t) {
         EXPECT_EQ(KeyboardTest::shown(), Names{"BrowseWindow"});
         EXPECT_TRUE(KeyboardTest::find(t.set().browseWindow(), "Alert2")->isVisible());
     }},
    {"CreateAlertEnterIsOk",
     &KeyboardTest::browseWithAlert,
     Qt::Key_Return,
     {},
     alertAnswered("BrowseWindow", "Alert2", "Create")},
    {"CreateAlertSpaceIsOk",
     &KeyboardTest::browseWithAlert,
     Qt::Key_Space,
     {},
     alertAnswered("BrowseWindow", "Alert2", "Create")},
    {"ReportAltSIsSaveReport", &KeyboardTest::report, Qt::Key_S, Qt::AltModifier,
     shows({"SaveLog"})},
    {"ReportAltCIsClose", &KeyboardTest::report, Qt::Key_C, Qt::AltModifier, shows({"Editor"})},
    {"ReportAltTStopsTheCountdown", &KeyboardTest::counting, Qt::Key_T, Qt::AltModifier,
     [](KeyboardTest& t) {
         EXPECT_FALSE(t.set().menuCode().Timer1().isActive());
         EXPECT_EQ(qobject_cast<QPushButton*>(KeyboardTest::find(t.set().report(), "TimerButton"))
                       ->text(),
                   "S&tart");
     }},
    {"SaveLogEscapeIsCancel", &KeyboardTest::saveLog, Qt::Key_Escape, {}, shows({"Report"})},
    {"SaveLogAltOIsOk", &KeyboardTest::saveLog, Qt::Key_O, Qt::AltModifier, shows({"Editor"})},
    {"SaveLogAlertEnterIsOk",
     &KeyboardTest::saveLogWithAlert,
     Qt::Key_Enter,
     {},
     alertAnswered("SaveLog", "Alert3", "OKButton")},
};

INSTANTIATE_TEST_SUITE_P(Keys, KeyEffectTest, ::testing::ValuesIn(keyCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(KeyboardTest, EnterInTheLogNameWritesTheLog) {
    saveLog();
    auto* name = qobject_cast<QLineEdit*>(find(windows.saveLog(), "FileName"));
    ASSERT_NE(name, nullptr);
    type(windows.saveLog(), "FileName", "by-keyboard");
    const std::string report = windows.runReport().text();
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(testing::readFile(dir / "by-keyboard.log"), report);
    EXPECT_EQ(visibleWindows(), Names{"Editor"});
}

} // namespace
} // namespace brevlane
