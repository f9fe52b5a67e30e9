#include "core/platform/DateFormats.h"

#include <array>
#include <cstdio>
#include <ctime>

namespace brevlane {

std::string pageDate(const LocalDateTime& m) {
    std::string text;
    appendPageDate(text, m);
    return text;
}

void appendPageDate(std::string& out, const LocalDateTime& m) {
    // By hand rather than through printf: this runs for every row of every page.
    if (m.month < 0 || m.month > 99 || m.day < 0 || m.day > 99 || m.year < 0 || m.year > 9999) {
        char text[48];
        const int length =
            std::snprintf(text, sizeof text, "%02d/%02d/%04d", m.month, m.day, m.year);
        out.append(text, static_cast<std::size_t>(length));
        return;
    }
    char text[] = "00/00/0000";
    const auto digits = [&](std::size_t end, int value, int count) {
        for (int i = 0; i < count; ++i, value /= 10)
            text[end - static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    };
    digits(1, m.month, 2);
    digits(4, m.day, 2);
    digits(9, m.year, 4);
    out.append(text, sizeof text - 1);
}

std::string shortDateLongTime(const LocalDateTime& m) {
    const std::tm parts = toTm(m);
    std::array<char, 128> buffer{};
    const std::size_t length = std::strftime(buffer.data(), buffer.size(), "%x %X", &parts);
    return std::string(buffer.data(), length);
}

std::string logNameStamp(const LocalDateTime& m) {
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%02d%02d%02d%d%02d%02d%02d", m.month,
                                     m.day, m.year % 100, dayOfYear(m), m.hour, m.minute, m.second);
    return std::string(text, static_cast<std::size_t>(length));
}

} // namespace brevlane
