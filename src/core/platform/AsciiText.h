#pragma once

#include <string>
#include <string_view>

namespace brevlane {

// ASCII upper- and lower-casing of 8-bit text; other bytes, such as those of UTF-8 letters, stay as
// they are. Names and file types compare this way, whatever the locale.
inline char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string upperAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = upperAscii(c);
    return result;
}

} // namespace brevlane
