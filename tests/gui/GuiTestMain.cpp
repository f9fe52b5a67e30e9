#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

// Widgets run on Qt's offscreen platform unless a test run asks for another; gtest's test
// listing at build time runs this too, where no CTest environment applies.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    std::setlocale(LC_ALL, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
