#pragma once

#include <algorithm>
#include <string_view>

namespace brevlane {

// Whether the name `a` comes before `b` in a folder's listing order (see sortForListing): by
// the ASCII upper-cased name, ties by the raw bytes.
inline bool listsBefore(std::string_view a, std::string_view b) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(upper(a[i]));
        const auto y = static_cast<unsigned char>(upper(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

} // namespace brevlane
