#include "platform/Entry.h"

#include "platform/AsciiText.h"

#include <algorithm>

namespace brevlane {

namespace {

// The order in which `names` list, as positions into it. Each name is upper-cased once, so the
// sort itself compares plain bytes.
template <typename NameOf> std::vector<std::size_t> listingOrder(std::size_t count, NameOf nameOf) {
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        keys.emplace_back(upperAscii(nameOf(i)), i);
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
