#include "platform/Entry.h"

#include <algorithm>
#include <tuple>

namespace brevlane {

namespace {
unsigned char upper(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}
} // namespace

bool listsBefore(const std::string& a, const std::string& b) {
    // Names in a folder often share long beginnings: skip equal bytes in bulk and upper-case
    // only where they differ.
    auto ia = a.begin();
    auto ib = b.begin();
    while (true) {
        std::tie(ia, ib) = std::mismatch(ia, a.end(), ib, b.end());
        if (ia == a.end() || ib == b.end()) break;
        const unsigned char ua = upper(*ia);
        const unsigned char ub = upper(*ib);
        if (ua != ub) return ua < ub;
        ++ia;
        ++ib;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

namespace {

// The order in which `names` list, as positions into it. Each name is upper-cased once, so the
// sort itself compares plain bytes.
template <typename NameOf> std::vector<std::size_t> listingOrder(std::size_t count, NameOf nameOf) {
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string key = nameOf(i);
        for (char& c : key)
            c = static_cast<char>(upper(c));
        keys.emplace_back(std::move(key), i);
    }
    std::ranges::sort(keys, [&](const auto& x, const auto& y) {
        if (const int order = x.first.compare(y.first); order != 0) return order < 0;
        return nameOf(x.second) < nameOf(y.second);
    });
    std::vector<std::size_t> order;
    order.reserve(count);
    for (const auto& key : keys)
        order.push_back(key.second);
    return order;
}

template <typename T, typename NameOf> void sortByListing(std::vector<T>& items, NameOf nameOf) {
    const auto order = listingOrder(
        items.size(), [&](std::size_t i) -> const std::string& { return nameOf(items[i]); });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (const std::size_t i : order)
        sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}

} // namespace

void sortForListing(FolderEntries& entries) {
    sortByListing(entries, [](const Entry& entry) -> const std::string& { return entry.name; });
}

void sortForListing(std::vector<std::string>& names) {
    sortByListing(names, [](const std::string& name) -> const std::string& { return name; });
}

Failure unreadableFailure(const std::string& folder, const Entry& entry) {
    const EntryProblem problem = entry.unreadable.value_or(EntryProblem{});
    return Failure{problem.kind, folder + entry.name, problem.error};
}

std::string GetExtensionName(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

} // namespace brevlane
