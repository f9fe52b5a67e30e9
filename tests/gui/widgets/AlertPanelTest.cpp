#include "gui/widgets/AlertPanel.h"

#include "gui/shell/Twips.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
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
    EXPECT_EQ(panel.okButton()->text(), "Ok");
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

} // namespace
} // namespace brevlane
