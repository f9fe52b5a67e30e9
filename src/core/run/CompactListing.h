#pragma once

#include "core/platform/Entry.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace brevlane {

// One folder's entries without their names: kind, size and date of each, in listing order, a
// few bytes an entry, and a hash of the names. A run reads every folder once to total the sizes
// and needs each folder's metadata again for its page; this keeps it small enough for trees of
// millions of entries, and a names-only listing brings the names back.
class CompactListing {
public:
    // Nothing when an entry's metadata could not be read: such a folder is read again.
    static std::optional<CompactListing> of(const FolderEntries& entries, std::uint64_t seed);

    // The entries again, given the names a new listing of the folder returns (in listing
    // order); nothing when they are not the names kept, or a listed type disagrees: an entry
    // was added, removed, renamed or replaced since.
    std::optional<FolderEntries> restore(std::vector<ListedName>&& names) const;

    std::size_t bytes() const { return data_.size(); }

private:
    CompactListing() = default;

    std::uint64_t seed_ = 0;
    std::uint64_t namesHash_ = 0;
    std::size_t count_ = 0;
    std::vector<std::uint8_t> data_;
};

} // namespace brevlane
