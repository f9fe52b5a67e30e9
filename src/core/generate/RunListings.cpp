#include "generate/RunListings.h"

#include <optional>

namespace brevlane {

std::expected<FolderEntries, Failure> RunListings::takeEntries(const std::string& folder) {
    if (auto kept = listings_.extract(folder)) {
        keptEntries_ -= kept.mapped().size();
        return std::move(kept.mapped());
    }
    return fs_.readFolder(folder);
}

std::expected<std::vector<std::string>, Failure>
RunListings::subfolders(const std::string& folder) {
    const auto kept = listings_.find(folder);
    if (kept == listings_.end()) return fs_.listSubfolders(folder);
    std::vector<std::string> names;
    for (const Entry& entry : kept->second)
        if (entry.isRealFolder()) names.push_back(entry.name);
    return names;
}

std::expected<std::uint64_t, Failure> RunListings::takeSize(const std::string& folder) {
    if (auto known = sizes_.extract(folder)) return known.mapped();
    return computeSize(folder);
}

std::expected<std::uint64_t, Failure> RunListings::computeSize(const std::string& folder) {
    // One level per folder being totalled, the path grown and shrunk in place: no recursion,
    // whatever the depth.
    struct Level {
        FolderEntries entries;
        std::size_t next = 0;
        std::uint64_t total = 0;
        std::size_t pathLength = 0;
    };
    std::string path = folder;
    std::vector<Level> levels;
    const auto enter = [&]() -> std::optional<Failure> {
        auto entries = fs_.readFolder(path);
        if (!entries) return entries.error();
        levels.push_back(Level{std::move(*entries), 0, 0, path.size()});
        return std::nullopt;
    };
    if (auto failure = enter()) return std::unexpected(std::move(*failure));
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
                if (auto failure = enter()) return std::unexpected(std::move(*failure));
            }
            continue;
        }
        const std::uint64_t total = level.total;
        if (keptEntries_ + level.entries.size() <= entryBudget_) {
            keptEntries_ += level.entries.size();
            listings_.insert_or_assign(path, std::move(level.entries));
        }
        levels.pop_back();
        if (levels.empty()) return total;
        sizes_.insert_or_assign(path, total);
        levels.back().total += total;
        path.resize(levels.back().pathLength);
    }
}

} // namespace brevlane
