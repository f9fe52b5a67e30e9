#include "platform/Entry.h"

#include <algorithm>

namespace brevlane {

namespace {
unsigned char upper(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}
} // namespace

bool listsBefore(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char ua = upper(a[i]);
        const unsigned char ub = upper(b[i]);
        if (ua != ub) return ua < ub;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

void sortForListing(FolderEntries& entries) {
    std::ranges::sort(entries, listsBefore, &Entry::name);
}

void sortForListing(std::vector<std::string>& names) {
    std::ranges::sort(names, listsBefore);
}

std::string GetExtensionName(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

} // namespace brevlane
