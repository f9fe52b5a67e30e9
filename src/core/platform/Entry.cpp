#include "core/platform/Entry.h"

#include "core/platform/AsciiText.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace brevlane {

namespace {

// The order in which `names` list, as positions into it. Every name is upper-cased once into
// one buffer, so the sort compares plain bytes and allocates nothing per name: folders of
// many thousand entries are sorted twice in a run. The first sixteen bytes of each key, as two
// numbers, settle most comparisons without a call to compare the strings.
template <typename NameOf> std::vector<std::size_t> listingOrder(std::size_t count, NameOf nameOf) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i)
        total += nameOf(i).size();
    std::string upper;
    upper.reserve(total);
    std::vector<std::size_t> starts;
    starts.reserve(count + 1);
    for (std::size_t i = 0; i < count; ++i) {
        starts.push_back(upper.size());
        upper += nameOf(i);
    }
    starts.push_back(upper.size());
    for (char& c : upper)
        c = upperAscii(c);
    const auto key = [&](std::size_t i) {
        return std::string_view(upper).substr(starts[i], starts[i + 1] - starts[i]);
    };
    struct Position {
        // The key's first sixteen bytes, most significant first, zero-padded.
        std::uint64_t high;
        std::uint64_t low;
        std::size_t index;
    };
    const auto word = [](std::string_view k, std::size_t from) {
        std::uint64_t value = 0;
        for (std::size_t b = from; b < from + 8; ++b)
            value = (value << 8) | (b < k.size() ? static_cast<unsigned char>(k[b]) : 0u);
        return value;
    };
    std::vector<Position> positions(count);
    for (std::size_t i = 0; i < count; ++i)
        positions[i] = Position{word(key(i), 0), word(key(i), 8), i};
    // Names hold no zero byte, so the padding sorts a shorter key before a longer one.
    std::ranges::sort(positions, [&](const Position& x, const Position& y) {
        if (x.high != y.high) return x.high < y.high;
        if (x.low != y.low) return x.low < y.low;
        if (const int byKey = key(x.index).compare(key(y.index)); byKey != 0) return byKey < 0;
        return nameOf(x.index) < nameOf(y.index);
    });
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = positions[i].index;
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

bool listsBefore(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(upperAscii(a[i]));
        const auto y = static_cast<unsigned char>(upperAscii(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

void sortForListing(FolderEntries& entries) {
    sortByListing(entries, [](const Entry& entry) -> const std::string& { return entry.name; });
}

void sortForListing(std::vector<std::string>& names) {
    sortByListing(names, [](const std::string& name) -> const std::string& { return name; });
}

void sortForListing(std::vector<ListedName>& names) {
    sortByListing(names,
                  [](const ListedName& listed) -> const std::string& { return listed.name; });
}

ListedType listedTypeOf(const Entry& entry) {
    if (entry.isLink) return ListedType::Link;
    switch (entry.kind) {
    case EntryKind::Folder:
        return ListedType::Folder;
    case EntryKind::File:
        return ListedType::File;
    case EntryKind::Other:
        return ListedType::Other;
    case EntryKind::BrokenLink: // always a link, answered above
        return ListedType::Link;
    }
    return ListedType::Unknown;
}

Failure unreadableFailure(const std::string& folder, const Entry& entry) {
    const EntryProblem problem = entry.unreadable.value_or(EntryProblem{});
    Failure failure{problem.kind, folder + entry.name, problem.error};
    failure.step = FailedStep::ReadEntry;
    return failure;
}

std::string GetExtensionName(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

} // namespace brevlane
