#pragma once

#include "core/generate/CompactListing.h"
#include "core/generate/TreeScan.h"
#include "core/platform/FileSystem.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brevlane {

// The folder listings and folder sizes of one run. A folder's size is the total of the regular
// files inside it at any depth, following no link; computing it reads every folder below, so
// what those reads found is kept in compact form (CompactListing, up to a budget of bytes) for
// each folder's own page, which then lists only the folder's names again: every entry of the
// tree has its metadata read once in a run.
//
// This is exact because the walk builds a folder's page before it writes anything into that
// folder or below it: nothing the run writes can change a kept listing before it is used. A
// folder changed from outside since it was read (an entry added, removed, renamed) is read
// again in full.
//
// What is kept is held in a tree of folder names, not under full paths, so a deep tree costs
// a name per folder rather than a path per folder; the walk asks for folders next to the one
// it asked for last, and a lookup starts from there.
//
// Its calls may come from several threads at once.
class RunListings {
public:
    static constexpr std::size_t defaultStoreBudget = std::size_t{48} << 20;

    explicit RunListings(FileSystem& fs, std::size_t storeBudget = defaultStoreBudget);

    // Leaves out of every size what `filter` drops from a folder's entries; the entries handed
    // out are the folder's whole listing, for the page to filter alike.
    void setFilter(TreeScan::Filter filter) { filter_ = std::move(filter); }

    // Reads `root` (a path ending with "/") and every folder below it, `jobs` folders at a
    // time, so that every size and every folder's metadata is at hand before the first page.
    // When `cancel` turns true, the scan ends early and nothing may be taken from it.
    void scanTree(const std::string& root, unsigned jobs,
                  const std::atomic<bool>* cancel = nullptr);

    // The entries of `folder` (a path ending with "/") for its page: the kept metadata with
    // the names of a new listing, or a whole new read. Handed out once.
    std::expected<FolderEntries, Failure> takeEntries(const std::string& folder);

    // The size of `folder`, handed out once: a folder's size is needed by its parent only.
    std::expected<std::uint64_t, Failure> takeSize(const std::string& folder);

    // Bytes the kept metadata takes now.
    std::size_t storeBytes() const;

private:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    // Looks names up by string_view, without making a string of each.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };
    using NameMap = std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>>;

    static constexpr std::uint32_t noFailure = UINT32_MAX;

    struct Node {
        // The size until it is handed out: bytes, or a failure in `failures_`.
        bool sizeHeld = false;
        std::uint32_t sizeFailure = noFailure;
        std::uint64_t bytes = 0;
        std::optional<CompactListing> kept;
        NameMap children;
    };

    // The node of `folder`, or `none`; the last folder found is where the next lookup starts.
    // Under the lock.
    std::size_t find(std::string_view folder);
    std::size_t descendFrom(std::string_view folder);
    std::optional<CompactListing> takeKept(const std::string& folder);

    FileSystem& fs_;
    TreeScan::Filter filter_;
    std::size_t storeBudget_;
    std::uint64_t seed_;
    mutable std::mutex mutex_;
    std::size_t storeBytes_ = 0;
    std::vector<Node> nodes_;
    std::vector<Failure> failures_; // of the sizes that could not be known
    NameMap tops_;                  // the folders scans started from
    // The path of the folder found last, and the node and path length of it and of each
    // folder above it, up to its top.
    std::string cursorPath_;
    std::vector<std::pair<std::size_t, std::size_t>> cursor_;
};

} // namespace brevlane
