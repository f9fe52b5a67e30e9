#include "generate/RunListings.h"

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
    auto entries = fs_.readFolder(folder);
    if (!entries) return std::unexpected(entries.error());
    std::uint64_t total = 0;
    for (const Entry& entry : *entries) {
        if (entry.unreadable) return std::unexpected(unreadableFailure(folder, entry));
        if (entry.isRealFile()) {
            total += entry.size;
        } else if (entry.isRealFolder()) {
            std::string subfolder = folder + entry.name + "/";
            auto size = computeSize(subfolder);
            if (!size) return size;
            sizes_.insert_or_assign(std::move(subfolder), *size);
            total += *size;
        }
    }
    if (keptEntries_ + entries->size() <= entryBudget_) {
        keptEntries_ += entries->size();
        listings_.insert_or_assign(folder, std::move(*entries));
    }
    return total;
}

} // namespace brevlane
