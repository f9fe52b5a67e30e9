#include "gui/widgets/AlertPanel.h"

#include "gui/shell/Twips.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace brevlane {
namespace {

TEST(AlertPanelTest, HiddenRedMessageAndAnOkThatHidesIt) {
    QWidget window;
    window.resize(600, 400);
    AlertPanel panel("Text3", {"Make sure Read-Only ", "attributes are turned ", "off."}, "OK2",
                     &window);
    window.show();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.title(), "Alert");
    EXPECT_EQ(panel.message()->objectName(), "Text3");
    EXPECT_EQ(panel.message()->accessibleName(), "Alert message");
    EXPECT_TRUE(panel.message()->isReadOnly());
    EXPECT_EQ(panel.message()->toPlainText(), "Make sure Read-Only \nattributes are turned \noff.");
    EXPECT_EQ(panel.message()->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(panel.message()->geometry(), twipRect(120, 240, 1695, 735));
    EXPECT_EQ(panel.okButton()->objectName(), "OK2");
    EXPECT_EQ(panel.okButton()->text(), "&Ok");
    EXPECT_EQ(panel.okButton()->geometry(), twipRect(480, 1080, 975, 255));

    int dismissed = 0;
    QObject::connect(&panel, &AlertPanel::dismissed, [&] {
        EXPECT_FALSE(panel.isVisible()) << "hidden before it says so";
        ++dismissed;
    });
    panel.show();
    EXPECT_TRUE(panel.isVisible());
    QTest::mouseClick(panel.okButton(), Qt::LeftButton);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(dismissed, 1);
}

// Whether every line of the message shows in its box: scrolled to its first line, the box
// still holds the end of the last.
bool wholeTextShows(QPlainTextEdit& box) {
    QTextCursor end(box.document());
    end.movePosition(QTextCursor::End);
    const QRect last = box.cursorRect(end);
    const QRect visible = box.viewport()->rect();
    return box.verticalScrollBar()->value() == 0 && last.bottom() <= visible.bottom() &&
           last.right() <= visible.right();
}

TEST(AlertPanelTest, ShowsItsWholeTextAndTheFileUnderItGrowingUpFromItsPlace) {
    QWidget window;
    window.resize(twipRect(0, 0, 7095, 4590).size());
    const QRect place = twipRect(5160, 3120, 1935, 1455);
    const struct {
        QStringList lines;
        QString file;
    } cases[] = {
        {{"Please check your file ", "name for invalid characters."}, ""},
        {{"Please check your file ", "name for invalid characters."},
         "/tmp/brevlane-desktop-x1y2z3/site/no/such.html"},
        {{"Make sure Read-Only ", "attributes are turned ", "off."},
         "/srv/www/a folder with a long name/and another below it/index.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        AlertPanel panel("Text2", c.lines, "OK1", &window);
        panel.setPlace(place);
        window.show();
        panel.showFor(c.file);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QString expected =
            c.lines.join('\n') + (c.file.isEmpty() ? QString() : "\n" + c.file);
        EXPECT_EQ(panel.message()->toPlainText(), expected);
        EXPECT_TRUE(wholeTextShows(*panel.message()));
        EXPECT_EQ(panel.geometry().bottom(), place.bottom()) << "it covers the same buttons";
        EXPECT_EQ(panel.geometry().left(), place.left());
        EXPECT_GE(panel.geometry().top(), 0);
        EXPECT_GE(panel.height(), place.height());
        // Ok stays below the message, inside the frame.
        EXPECT_GT(panel.okButton()->y(), panel.message()->geometry().bottom());
        EXPECT_LE(panel.okButton()->geometry().bottom(), panel.height());
        panel.hide();
    }
}

TEST(AlertPanelTest, EnterOrSpaceAnswersAShownPanel) {
    const struct {
        const char* where;
        Qt::Key key;
    } cases[] = {
        {"Ok", Qt::Key_Return},      {"Ok", Qt::Key_Enter},      {"Ok", Qt::Key_Space},
        {"message", Qt::Key_Return}, {"message", Qt::Key_Space},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.where) + " " + QKeySequence(c.key).toString().toStdString());
        QWidget window;
        window.resize(600, 400);
        AlertPanel panel("Text2", {"Please check your file ", "name for invalid characters."},
                         "OK1", &window);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        int dismissed = 0;
        QObject::connect(&panel, &AlertPanel::dismissed, [&] { ++dismissed; });
        panel.showFor("/x/index.html");
        EXPECT_EQ(QApplication::focusWidget(), panel.okButton()) << "the keyboard goes to Ok";
        QWidget* target = std::string(c.where) == "Ok" ? static_cast<QWidget*>(panel.okButton())
                                                       : panel.message();
        target->setFocus();
        QTest::keyClick(target, c.key);
        EXPECT_TRUE(QTest::qWaitFor([&] { return dismissed == 1; }, 1000));
        EXPECT_FALSE(panel.isVisible());
    }
}

} // namespace
} // namespace brevlane
