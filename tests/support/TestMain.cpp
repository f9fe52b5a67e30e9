#include <clocale>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

// Dates in pages and reports depend on the time zone and the locale: pin both.
int main(int argc, char** argv) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    std::setlocale(LC_ALL, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
