#include "generate/RunListings.h"

#include <algorithm>
#include <utility>

namespace brevlane {

std::size_t RunListings::find(std::string_view folder) {
    // Back up the cursor to the deepest folder that `folder` lies in.
    const auto common =
        static_cast<std::size_t>(std::ranges::mismatch(folder, cursorPath_).in1 - folder.begin());
    while (!cursor_.empty() && cursor_.back().second > common)
        cursor_.pop_back();
    if (cursor_.empty()) {
        // A jump to another top: find the top that `folder` lies in, nearest first.
        for (std::size_t end = folder.find('/'); end != std::string_view::npos;
             end = folder.find('/', end + 1)) {
            if (const auto top = tops_.find(std::string(folder.substr(0, end + 1)));
                top != tops_.end()) {
                cursor_.emplace_back(top->second, end + 1);
                break;
            }
        }
        if (cursor_.empty()) {
            cursorPath_.clear();
            return none;
        }
    }
    cursorPath_.assign(folder.substr(0, cursor_.back().second));
    // Down from there, one name at a time.
    while (cursor_.back().second < folder.size()) {
        const std::size_t start = cursor_.back().second;
        const std::size_t end = folder.find('/', start);
        if (end == std::string_view::npos) return none;
        const Node& node = nodes_[cursor_.back().first];
        const auto child = node.children.find(std::string(folder.substr(start, end - start)));
        if (child == node.children.end()) return none;
        cursor_.emplace_back(child->second, end + 1);
        cursorPath_.append(folder.substr(start, end + 1 - start));
    }
    return cursor_.back().first;
}

std::size_t RunListings::findOrMakeTop(const std::string& folder) {
    if (const std::size_t found = find(folder); found != none) return found;
    nodes_.emplace_back();
    tops_.emplace(folder, nodes_.size() - 1);
    return nodes_.size() - 1;
}

std::expected<FolderEntries, Failure> RunListings::takeEntries(const std::string& folder) {
    if (const std::size_t node = find(folder); node != none && nodes_[node].listing) {
        FolderEntries entries = std::move(*nodes_[node].listing);
        nodes_[node].listing.reset();
        keptEntries_ -= entries.size();
        return entries;
    }
    return fs_.readFolder(folder);
}

std::expected<std::vector<std::string>, Failure>
RunListings::subfolders(const std::string& folder) {
    const std::size_t node = find(folder);
    if (node == none || !nodes_[node].listing) return fs_.listSubfolders(folder);
    std::vector<std::string> names;
    for (const Entry& entry : *nodes_[node].listing)
        if (entry.isRealFolder()) names.push_back(entry.name);
    return names;
}

std::expected<std::uint64_t, Failure> RunListings::takeSize(const std::string& folder) {
    if (const std::size_t node = find(folder); node != none && nodes_[node].size)
        return *std::exchange(nodes_[node].size, std::nullopt);
    return computeSize(folder);
}

std::expected<std::uint64_t, Failure> RunListings::computeSize(const std::string& folder) {
    // One level per folder being totalled, the path grown and shrunk in place: no recursion,
    // whatever the depth.
    struct Level {
        std::size_t node = 0;
        FolderEntries entries;
        std::size_t next = 0;
        std::uint64_t total = 0;
        std::size_t pathLength = 0;
    };
    std::string path = folder;
    std::vector<Level> levels;
    const auto enter = [&](std::size_t node) -> std::optional<Failure> {
        auto entries = fs_.readFolder(path);
        if (!entries) return duringStep(FailedStep::ReadFolder, entries.error());
        levels.push_back(Level{node, std::move(*entries), 0, 0, path.size()});
        return std::nullopt;
    };
    if (auto failure = enter(findOrMakeTop(folder))) return std::unexpected(std::move(*failure));
    while (true) {
        Level& level = levels.back();
        if (level.next < level.entries.size()) {
            const Entry& entry = level.entries[level.next++];
            if (entry.unreadable) return std::unexpected(unreadableFailure(path, entry));
            if (entry.isRealFile()) {
                level.total += entry.size;
            } else if (entry.isRealFolder()) {
                path += entry.name;
                path += '/';
                const std::size_t parent = level.node;
                nodes_.emplace_back();
                const std::size_t child = nodes_.size() - 1;
                nodes_[parent].children.insert_or_assign(entry.name, child);
                if (auto failure = enter(child)) return std::unexpected(std::move(*failure));
            }
            continue;
        }
        const std::uint64_t total = level.total;
        Node& node = nodes_[level.node];
        if (keptEntries_ + level.entries.size() <= entryBudget_) {
            keptEntries_ += level.entries.size();
            node.listing = std::move(level.entries);
        }
        levels.pop_back();
        if (levels.empty()) return total;
        node.size = total;
        levels.back().total += total;
        path.resize(levels.back().pathLength);
    }
}

} // namespace brevlane
