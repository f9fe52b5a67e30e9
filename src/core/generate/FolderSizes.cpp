#include "generate/FolderSizes.h"

namespace brevlane {

std::expected<std::uint64_t, Failure> FolderSizes::take(const std::string& folder) {
    if (const auto found = known_.find(folder); found != known_.end()) {
        const std::uint64_t size = found->second;
        known_.erase(found);
        return size;
    }
    return compute(folder);
}

std::expected<std::uint64_t, Failure> FolderSizes::compute(const std::string& folder) {
    auto entries = fs_.readFolder(folder);
    if (!entries) return std::unexpected(entries.error());
    std::uint64_t total = 0;
    for (const Entry& entry : *entries) {
        if (entry.unreadable) return std::unexpected(*entry.unreadable);
        if (entry.isRealFile()) {
            total += entry.size;
        } else if (entry.isRealFolder()) {
            std::string subfolder = folder + entry.name + "/";
            auto size = compute(subfolder);
            if (!size) return size;
            known_.insert_or_assign(std::move(subfolder), *size);
            total += *size;
        }
    }
    return total;
}

} // namespace brevlane
