#include "gui/settings/AdvancedWindow.h"

#include "WindowSetFixture.h"
#include "gui/shell/Editor.h"

#include <QAccessible>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace brevlane {
namespace {

using testing::WindowSetFixture;
using List = std::vector<std::string>;

class AdvancedWindowTest : public WindowSetFixture {
protected:
    void SetUp() override {
        windows.start();
        click(windows.editor(), "Advanced");
    }
    template <typename Widget = QWidget> Widget* control(const char* name) {
        auto* widget = windows.advancedWindow().findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static void click(QWidget& window, const char* name) {
        auto* button = window.findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QLineEdit* fileAdd() { return control<QLineEdit>("FileAdd"); }
    QListWidget* fileList() { return control<QListWidget>("FileList"); }
    // Replaces the Add box's text by typing, as a user does after clicking into it.
    void typeType(const QString& text) {
        QTest::mouseClick(fileAdd(), Qt::LeftButton);
        QTest::keyClicks(fileAdd(), text);
    }
    void add(const QString& text) {
        typeType(text);
        click(windows.advancedWindow(), "Add");
    }
    List shownList() {
        List entries;
        for (int row = 0; row < fileList()->count(); ++row)
            entries.push_back(fileList()->item(row)->text().toStdString());
        return entries;
    }
    void select(std::initializer_list<int> rows) {
        fileList()->clearSelection();
        for (int row : rows)
            fileList()->item(row)->setSelected(true);
    }
};

TEST_F(AdvancedWindowTest, TextBoxesAreTheNineSettingsWithTheirNames) {
    const struct {
        const char* name;
        const char* accessibleName;
        std::string PageSettings::*field;
    } cases[] = {
        {"FolderRow", "Folder row attributes", &PageSettings::FolderRow},
        {"td1", "Folder name cell attributes", &PageSettings::td1},
        {"td2", "Folder size cell attributes", &PageSettings::td2},
        {"td3", "Folder date cell attributes", &PageSettings::td3},
        {"splitText", "Split text", &PageSettings::splitText},
        {"FileRow", "File row attributes", &PageSettings::FileRow},
        {"td4", "File name cell attributes", &PageSettings::td4},
        {"td5", "File size cell attributes", &PageSettings::td5},
        {"td6", "File date cell attributes", &PageSettings::td6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* box = control<QLineEdit>(c.name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->accessibleName(), c.accessibleName);
        EXPECT_EQ(box->text().toStdString(), windows.page().*c.field);
        box->selectAll();
        QTest::keyClicks(box, QString(" id=\"") + c.name + "\"");
        EXPECT_EQ(windows.page().*c.field, std::string(" id=\"") + c.name + "\"");
    }
    EXPECT_EQ(fileAdd()->accessibleName(), "File type to add");
    EXPECT_EQ(fileList()->accessibleName(), "File types to list");
    EXPECT_EQ(fileList()->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(windows.advancedWindow().centralWidget()->size(), QSize(473, 304));
}

TEST_F(AdvancedWindowTest, AddFollowsTheFileTypeRule) {
    const struct {
        QString typed;
        List list;
        QString boxAfter;
    } cases[] = {
        {".txt", {"txt"}, ""},
        {"tar.gz", {"targz"}, ""},
        {".", {""}, ""},
        {" txt", {" txt"}, ""},
        {"Blank to list all files", {"Blank to list all files"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        windows.page().FileList.clear();
        windows.advancedWindow().showPageSettings();
        add(c.typed);
        EXPECT_EQ(windows.page().FileList, c.list);
        EXPECT_EQ(shownList(), c.list);
        EXPECT_EQ(fileAdd()->text(), c.boxAfter);
    }
}

TEST_F(AdvancedWindowTest, AddKeepsRepeatsAndSkipsThePlaceholderAndTheEmptyBox) {
    add("txt");
    add("txt");
    EXPECT_EQ(shownList(), (List{"txt", "txt"}));
    // The placeholder, typed exactly, and an empty box add nothing and stay as they are.
    add("blank to list all files");
    EXPECT_EQ(fileAdd()->text(), "blank to list all files");
    QTest::mouseClick(fileAdd(), Qt::LeftButton);
    click(windows.advancedWindow(), "Add");
    EXPECT_EQ(fileAdd()->text(), "");
    EXPECT_EQ(windows.page().FileList, (List{"txt", "txt"}));
}

TEST_F(AdvancedWindowTest, AClickIntoTheAddBoxClearsIt) {
    EXPECT_EQ(fileAdd()->text(), "blank to list all files");
    QTest::keyClicks(fileAdd(), "pd"); // focus came by keyboard: nothing cleared yet
    QTest::mouseClick(fileAdd(), Qt::LeftButton);
    EXPECT_EQ(fileAdd()->text(), "");
    EXPECT_EQ(windows.advancedEdits().FileAdd, "");
}

TEST_F(AdvancedWindowTest, TextSetThroughTheAccessibilityInterfaceIsTaken) {
    // As voice control or an automation tool sets a box: not typed, so no edit signal.
    const auto setAccessibly = [](QWidget* box, const QString& text) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(accessible, nullptr);
        accessible->setText(QAccessible::Value, text);
    };
    const std::size_t before = windows.page().FileList.size();
    setAccessibly(fileAdd(), ".tar.gz");
    click(windows.advancedWindow(), "Add");
    // Added as typed text is, by the file-type rule.
    ASSERT_EQ(windows.page().FileList.size(), before + 1);
    EXPECT_EQ(windows.page().FileList.back(), "targz");
    EXPECT_EQ(shownList().back(), "targz");

    setAccessibly(control<QLineEdit>("td4"), "class=\"n\"");
    setAccessibly(control<QLineEdit>("FolderRow"), "id=\"d\"");
    EXPECT_EQ(windows.page().td4, "class=\"n\"");
    EXPECT_EQ(windows.page().FolderRow, "id=\"d\"");
}

TEST_F(AdvancedWindowTest, RemoveSelectedTakesTheFirstAndThirdOfFour) {
    for (const char* type : {"a", "b", "c", "d"})
        add(type);
    click(windows.advancedWindow(), "Remove");
    EXPECT_EQ(shownList(), (List{"a", "b", "c", "d"})) << "nothing selected, nothing removed";
    select({0, 2});
    click(windows.advancedWindow(), "Remove");
    EXPECT_EQ(windows.page().FileList, (List{"b", "d"}));
    EXPECT_EQ(shownList(), (List{"b", "d"}));
}

TEST_F(AdvancedWindowTest, CancelGivesBackTheListOfTheLastOkAndTheTextsOfTheOpening) {
    add("htm");
    add("pdf");
    add("gif");
    click(windows.advancedWindow(), "OKButton");
    EXPECT_EQ(windows.advancedEdits().HiddenFileList(), (List{"gif", "pdf", "htm"}));
    const PageSettings atOpening = windows.page();

    click(windows.editor(), "Advanced");
    select({0, 1});
    click(windows.advancedWindow(), "Remove");
    add("zip");
    auto* td2 = control<QLineEdit>("td2");
    td2->selectAll();
    QTest::keyClicks(td2, " width=\"9\"");
    ASSERT_EQ(windows.page().td2, " width=\"9\"");
    click(windows.advancedWindow(), "CancelButton");

    EXPECT_EQ(windows.page(), atOpening);
    EXPECT_EQ(windows.page().FileList, (List{"htm", "pdf", "gif"}));
    EXPECT_EQ(fileAdd()->text(), "blank to list all files");
    click(windows.editor(), "Advanced");
    EXPECT_EQ(shownList(), (List{"htm", "pdf", "gif"}));
    EXPECT_EQ(td2->text().toStdString(), atOpening.td2);
}

TEST_F(AdvancedWindowTest, OkKeepsTextTypedButNotAdded) {
    typeType("pd");
    click(windows.advancedWindow(), "OKButton");
    click(windows.editor(), "Advanced");
    EXPECT_EQ(fileAdd()->text(), "pd");
}

TEST_F(AdvancedWindowTest, OpenFromItsOwnMenuUpdatesTheShownWindow) {
    dir.writeFile("site.blp", "Brevlane Save File\r\nFileSizeCheck = 1\r\nDateCreatedCheck = 0\r\n"
                              "TR =  id=\"f\"\r\nTD = \r\nTD = \r\nTD = \r\nTR = <HR>\r\n"
                              "TR = \r\nTD = \r\nTD = \r\nTD =  x\r\nListFilesTypes\r\n"
                              "htm, pdf, blank to list all files");
    dir.writeFile("site_START", "<P>");
    dir.writeFile("site_END", "</P>");
    choose("site.blp");
    menuItem(windows.advancedWindow(), "mfOpen")->trigger();
    EXPECT_TRUE(windows.advancedWindow().isVisible());
    EXPECT_FALSE(windows.editor().isVisible());
    EXPECT_EQ(control<QLineEdit>("FolderRow")->text(), " id=\"f\"");
    EXPECT_EQ(control<QLineEdit>("splitText")->text(), "<HR>");
    EXPECT_EQ(control<QLineEdit>("td1")->text(), "");
    EXPECT_EQ(control<QLineEdit>("td6")->text(), " x");
    EXPECT_EQ(shownList(), (List{"htm", "pdf"}));
    EXPECT_EQ(fileAdd()->text(), "blank to list all files") << "the last piece was skipped";
    EXPECT_TRUE(prompter.shown == (std::vector<std::string>{"open dialog"}));

    // The Cancel of this opening restores the texts as they were before the Open.
    click(windows.advancedWindow(), "CancelButton");
    EXPECT_EQ(windows.page().FolderRow, PageSettings().FolderRow);
    EXPECT_TRUE(windows.page().FileList.empty()) << "no Ok yet: the confirmed list is empty";
}

TEST_F(AdvancedWindowTest, NewFromItsMenuEmptiesTheShownTexts) {
    add("txt");
    prompter.answers = {true};
    menuItem(windows.advancedWindow(), "mfNew")->trigger();
    for (const char* name :
         {"FolderRow", "td1", "td2", "td3", "splitText", "FileRow", "td4", "td5", "td6"})
        EXPECT_EQ(control<QLineEdit>(name)->text(), "") << name;
    EXPECT_EQ(fileList()->count(), 0);
}

} // namespace
} // namespace brevlane
