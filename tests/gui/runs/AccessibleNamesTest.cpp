#include "RunWindowsFixture.h"
#include "gui/runs/BrowseWindow.h"
#include "gui/runs/Report.h"
#include "gui/runs/SaveLog.h"

#include <QAccessible>
#include <QGroupBox>

namespace brevlane {
namespace {

using testing::RunWindowsFixture;

struct Named {
    const char* control;
    const char* accessibleName;
};

class AccessibleNamesTest : public RunWindowsFixture {
protected:
    // Every control of the table is there, once, and a screen reader hears its name.
    void expectNames(QWidget& window, std::initializer_list<Named> table) {
        for (const Named& row : table) {
            const auto found = window.findChildren<QWidget*>(row.control);
            ASSERT_EQ(found.size(), 1)
                << row.control << " in " << window.objectName().toStdString();
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(found[0]);
            ASSERT_NE(accessible, nullptr) << row.control;
            EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), row.accessibleName)
                << row.control << " in " << window.objectName().toStdString();
        }
    }
};

TEST_F(AccessibleNamesTest, CreateWindow) {
    expectNames(windows.browseWindow(), {{"DirectoryList", "Folder to list"},
                                         {"Address", "Save file to location"},
                                         {"FileName", "File name to save"},
                                         {"Note1", "Note"},
                                         {"CreateCodeCheck", "Create code every"},
                                         {"RunTime", "Minutes"},
                                         {"RunTimeSec", "Seconds"},
                                         {"Create", "Create"},
                                         {"CancelButton", "Cancel"},
                                         {"Alert1", "Alert"},
                                         {"Alert2", "Alert"},
                                         {"Text2", "Alert message"},
                                         {"Text3", "Alert message"},
                                         {"OK1", "Ok"},
                                         {"OK2", "Ok"}});
    // A combo box is named by its current text in this Qt; the names are set for later ones.
    EXPECT_EQ(control(windows.browseWindow(), "DriveList")->accessibleName(), "Drive");
    EXPECT_EQ(control(windows.browseWindow(), "CodeSelect")->accessibleName(), "File extension");
}

TEST_F(AccessibleNamesTest, ReportWindow) {
    expectNames(windows.report(), {{"RptList", "Run report"},
                                   {"MinText", "Minutes left"},
                                   {"SecText", "Seconds left"},
                                   {"SetMin", "Set minutes"},
                                   {"SetSec", "Set seconds"},
                                   {"Text1", "Run note"},
                                   {"SaveRpt", "Save Report"},
                                   {"RptClose", "Close"},
                                   {"TimerFrame", "Timer"},
                                   {"TimerButton", "Start"}});
}

TEST_F(AccessibleNamesTest, SaveLogWindow) {
    expectNames(windows.saveLog(), {{"DirectoryList", "Folder for the log"},
                                    {"Address", "Save file to location"},
                                    {"FileName", "Log file name"},
                                    {"OKButton", "OK"},
                                    {"CancelButton", "Cancel"},
                                    {"Alert3", "Alert"},
                                    {"Alert4", "Alert"},
                                    {"Text2", "Alert message"},
                                    {"Text3", "Alert message"},
                                    {"OK1", "Ok"},
                                    {"OK2", "Ok"}});
    EXPECT_EQ(control(windows.saveLog(), "DriveList")->accessibleName(), "Drive");
}

} // namespace
} // namespace brevlane
