#include "gui/shell/Editor.h"

#include "WindowSetFixture.h"
#include "core/settings/DefaultTemplate.h"
#include "gui/shell/MenuCode.h"
#include "gui/shell/TemplateText.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace brevlane {
namespace {

using testing::readFile;
using testing::WindowSetFixture;

class EditorTest : public WindowSetFixture {
protected:
    template <typename Widget = QWidget> Widget* control(const char* name) {
        auto* widget = windows.editor().findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QPlainTextEdit* htmlStart() { return control<QPlainTextEdit>("htmlStart"); }
    QPlainTextEdit* htmlEnd() { return control<QPlainTextEdit>("htmlEnd"); }
    // Types `text` at the end of a template box, as a user would.
    static void typeAtEnd(QPlainTextEdit* box, const QString& text) {
        box->moveCursor(QTextCursor::End);
        QTest::keyClicks(box, text);
    }
};

TEST_F(EditorTest, EveryControlStandsAtItsPlaceWithItsCaptionAndName) {
    const struct {
        const char* name;
        QRect twips;
        const char* caption;
        const char* accessibleName;
    } cases[] = {
        {"Picture1", {120, 120, 6855, 495}, "", "Brevlane"},
        {"Shape1", {120, 720, 4935, 3615}, "", ""},
        {"Label2", {240, 840, 4695, 375}, "Customize your page", ""},
        {"htmlStart", {240, 1080, 4695, 1335}, "", "Page start template"},
        {"Text1",
         {240, 2445, 4695, 285},
         "ASP or HTML code will be generated here",
         "Generated rows"},
        {"htmlEnd", {240, 2760, 4695, 1335}, "", "Page end template"},
        {"Label3", {5400, 840, 1455, 255}, "Columns to show", ""},
        {"cFileName", {5400, 1200, 1455, 315}, "File Na&me", ""},
        {"cFileSize", {5400, 1680, 1455, 315}, "File &Size", ""},
        {"cDateFileCreated", {5400, 2160, 1455, 315}, "&Date Created", ""},
        {"Advanced", {5400, 2640, 1455, 375}, "&Advanced", ""},
        {"Next", {5400, 3240, 1455, 375}, "&Next", ""},
        {"Exit", {5400, 3840, 1455, 375}, "E&xit", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* widget = control(c.name);
        ASSERT_NE(widget, nullptr);
        const QRect pixels(qRound(c.twips.x() / 15.0), qRound(c.twips.y() / 15.0),
                           qRound(c.twips.width() / 15.0), qRound(c.twips.height() / 15.0));
        EXPECT_EQ(widget->geometry(), pixels);
        EXPECT_EQ(widget->parentWidget(), windows.editor().centralWidget());
        QString caption;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) caption = button->text();
        if (auto* label = qobject_cast<QLabel*>(widget)) caption = label->text();
        if (auto* line = qobject_cast<QLineEdit*>(widget)) caption = line->text();
        EXPECT_EQ(caption, c.caption);
        if (*c.accessibleName) {
            EXPECT_EQ(widget->accessibleName(), c.accessibleName);
        }
    }
    EXPECT_FALSE(control<QLabel>("Picture1")->pixmap().isNull()) << "the banner is drawn";
    EXPECT_TRUE(control<QLineEdit>("Text1")->isReadOnly());
    EXPECT_EQ(control<QWidget>("Shape1")->palette().color(QPalette::Window), QColor(0x808080));
    for (const char* line : {"Line1", "Line2", "Line3", "Line4"})
        EXPECT_NE(control(line), nullptr);
}

TEST_F(EditorTest, StartStatesShowTheStartValues) {
    auto* cFileName = control<QCheckBox>("cFileName");
    EXPECT_EQ(cFileName->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(cFileName->isEnabled());
    EXPECT_TRUE(control<QCheckBox>("cFileSize")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("cDateFileCreated")->isChecked());
    EXPECT_EQ(htmlStart()->toPlainText(),
              QString::fromStdString(defaultHtmlStart()).replace("\r\n", "\n"));
    EXPECT_EQ(htmlEnd()->toPlainText(), "</TABLE>\n</BODY>\n</HTML>\n");
    EXPECT_EQ(htmlStart()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(htmlStart()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(windows.page(), PageSettings()) << "showing the Editor changes no setting";
}

TEST_F(EditorTest, EditsGoStraightIntoThePageSettings) {
    windows.start();
    QTest::mouseClick(control<QCheckBox>("cFileSize"), Qt::LeftButton);
    EXPECT_FALSE(windows.page().cFileSize);
    EXPECT_TRUE(windows.page().cDateFileCreated);
    QTest::mouseClick(control<QCheckBox>("cDateFileCreated"), Qt::LeftButton);
    EXPECT_FALSE(windows.page().cDateFileCreated);
    QTest::mouseClick(control<QCheckBox>("cFileSize"), Qt::LeftButton);
    EXPECT_TRUE(windows.page().cFileSize);

    typeAtEnd(htmlEnd(), "<!-- x -->");
    EXPECT_EQ(windows.page().htmlEnd, "</TABLE>\r\n</BODY>\r\n</HTML>\r\n<!-- x -->");
    QTest::keyClick(htmlEnd(), Qt::Key_Return);
    EXPECT_EQ(windows.page().htmlEnd, "</TABLE>\r\n</BODY>\r\n</HTML>\r\n<!-- x -->\r\n");
    EXPECT_EQ(windows.page().htmlStart, defaultHtmlStart()) << "the other template is untouched";
}

TEST_F(EditorTest, TemplatesKeepTheirBytesUntilEdited) {
    // A set written elsewhere: lone LFs in the start template, Latin-1 bytes in the end one.
    dir.writeFile("odd.blp", "Brevlane Save File\r\nFileSizeCheck = 0\r\nDateCreatedCheck = 1\r\n"
                             "TR = \r\nTD = \r\nTD = \r\nTD = \r\nTR = \r\nTR = \r\nTD = \r\n"
                             "TD = \r\nTD = \r\nListFilesTypes\r\nblank to list all files");
    const std::string start = "<HTML>\n<BODY>\n<TABLE>";
    const std::string end = "</TABLE>\xE9\xFF\r\n</HTML>";
    dir.writeFile("odd_START", start);
    dir.writeFile("odd_END", end);
    windows.start();
    choose("odd.blp");
    menuItem(windows.editor(), "mfOpen")->trigger();
    EXPECT_EQ(windows.page().htmlStart, start);
    EXPECT_EQ(windows.page().htmlEnd, end);
    EXPECT_EQ(htmlStart()->toPlainText(), "<HTML>\n<BODY>\n<TABLE>");
    EXPECT_FALSE(control<QCheckBox>("cFileSize")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("cDateFileCreated")->isChecked());

    // Saved again without an edit, both companions come back byte for byte.
    menuItem(windows.editor(), "mfSave")->trigger();
    EXPECT_EQ(readFile(dir / "odd_START"), start);
    EXPECT_EQ(readFile(dir / "odd_END"), end);

    // An edit keeps the template's own line ends.
    typeAtEnd(htmlStart(), "x");
    EXPECT_EQ(windows.page().htmlStart, "<HTML>\n<BODY>\n<TABLE>x");
}

TEST_F(EditorTest, TemplateTextConvertsLineEndsTheWayTheTemplateHasThem) {
    const QString edited = QString("a") + QChar::ParagraphSeparator + "b" +
                           QChar::ParagraphSeparator + QChar(0xA0) + "c";
    const struct {
        std::string before;
        std::string after;
    } cases[] = {
        {"x\r\ny", "a\r\nb\r\n\xC2\xA0"
                   "c"},
        {"x\ny\n", "a\nb\n\xC2\xA0"
                   "c"},
        {"x\r\ny\nz", "a\r\nb\r\n\xC2\xA0"
                      "c"},
        {"", "a\r\nb\r\n\xC2\xA0"
             "c"},
        {"one line", "a\r\nb\r\n\xC2\xA0"
                     "c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(templateFromEdit(edited, c.before), c.after) << c.before;
}

TEST_F(EditorTest, NewAndOpenShowAtOnceInTheEditor) {
    windows.start();
    prompter.answers = {false, true};
    menuItem(windows.editor(), "mfNew")->trigger(); // Cancel
    EXPECT_TRUE(control<QCheckBox>("cFileSize")->isChecked());
    EXPECT_FALSE(htmlEnd()->toPlainText().isEmpty());
    menuItem(windows.editor(), "mfNew")->trigger(); // OK
    EXPECT_FALSE(control<QCheckBox>("cFileSize")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("cDateFileCreated")->isChecked());
    EXPECT_TRUE(htmlStart()->toPlainText().isEmpty());
    EXPECT_TRUE(htmlEnd()->toPlainText().isEmpty());

    // Typing after New edits the emptied settings, and Save As writes them.
    typeAtEnd(htmlStart(), "<P>");
    choose("site.blp");
    menuItem(windows.editor(), "mfSaveAs")->trigger();
    EXPECT_EQ(readFile(dir / "site_START"), "<P>");
    EXPECT_EQ(readFile(dir / "site_END"), "");
    EXPECT_EQ(windows.menuCode().projectCommands().G_sSave(), dir / "site.blp");
}

} // namespace
} // namespace brevlane
