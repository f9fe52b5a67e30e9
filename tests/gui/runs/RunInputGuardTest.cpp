/*
 * Checks that input to a window is held back for just as long as a guard object lives, using a
 * plain button and counters for clicks and close calls.
 */
#include "gui/runs/RunInputGuard.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace brevlane {
namespace {

TEST(RunInputGuardTest, SwallowsClicksKeysAndCloseBoxesWhileHeld) {
    QWidget window;
    auto* button = new QPushButton("Create", &window);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    window.show();
    int closeCalls = 0;
    {
        RunInputGuard guard([&] { ++closeCalls; });
        QTest::mouseClick(button, Qt::LeftButton);
        button->setFocus();
        // Space presses a focused button, so the keyboard is tried as well as the mouse.
        QTest::keyClick(button, Qt::Key_Space);
        EXPECT_EQ(clicks, 0);
        EXPECT_FALSE(guard.closeRequested());
        window.close();
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(guard.closeRequested());
        window.close();
        EXPECT_EQ(closeCalls, 1) << "told once, at the first close";
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    }
    // The guard's scope has ended, so its busy cursor must be gone and the same click and close
    // must work again.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    window.close();
    EXPECT_FALSE(window.isVisible());
}

} // namespace
} // namespace brevlane
