#pragma once

#include "core/checksums/CacheEntry.h"
#include "core/checksums/EntryTable.h"
#include "core/checksums/Sha256Digest.h"
#include "core/platform/FileStamp.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace brevlane {

// The digests a run may reuse, one entry per file (device and inode). An entry proves nothing
// by itself: `find` gives its digest only while every part of the stamp matches the file as
// opened now. All members may be called from any number of threads at once.
class DigestCache {
public:
    // `runStart` is when the run began, by the caller's clock: it marks the entries the run
    // uses, and files changed less than a second before it are not remembered (see
    // `remember`).
    explicit DigestCache(std::chrono::system_clock::time_point runStart);

    // The digest remembered for exactly `stamp`; marks the entry as seen by this run.
    std::optional<Sha256Digest> find(const FileStamp& stamp);
    // `find` for each of `stamps` that is given, under one lock (a folder's files at once):
    // `digests[i]` is the digest for `stamps[i]`, left as it is where none is found.
    void findEach(std::span<const std::optional<FileStamp>> stamps,
                  std::span<std::optional<Sha256Digest>> digests);

    // Remembers `digest` for a file hashed with `stamp`, unless its change time is not a
    // second older than the run: a write within the file system's clock tick after the
    // hashing would leave the stamp as it was, and the entry would then lie.
    void remember(const FileStamp& stamp, const Sha256Digest& digest);

    // Adds entries from elsewhere (a cache file); where both know a file, the entry of its
    // newer state stays.
    void merge(std::span<const CacheEntry> entries);

    // Every entry, in no particular order.
    std::vector<CacheEntry> entries() const;

    // A new round starts at `roundStart` (a later update of a long-running watch): from now on
    // it marks the entries used, and files changed up to a second before it are remembered.
    void restart(std::chrono::system_clock::time_point roundStart);

    std::int64_t runSeconds() const;

    // Whether the cache holds anything a saved file lacks: a digest remembered, or an entry
    // used a day or more after it was last marked (enough for pruning, which counts in days),
    // since it was made or `markSaved` was called. Unchanged, a run need not save it.
    bool unsaved() const;
    void markSaved();
    // Asks for a save though nothing changed (the file is of an older version).
    void markUnsaved();

private:
    void keepNewer(const CacheEntry& entry);                      // the mutex held
    std::optional<Sha256Digest> findHeld(const FileStamp& stamp); // the mutex held

    mutable std::mutex mutex_;
    std::chrono::system_clock::time_point runStart_; // the mutex held
    std::int64_t runSeconds_;                        // the mutex held
    bool unsaved_ = false;                           // the mutex held
    EntryTable table_;                               // the mutex held
};

// How many entries a saved cache keeps.
struct CachePruning {
    // Entries no run has used for this long are dropped. Zero keeps only what this run (or a
    // later one) used. Default: 90 days.
    std::chrono::seconds maxUnseen = std::chrono::days(90);
    // At most this many entries stay, the most recently used. Default: 4,000,000 (about
    // 350 MB on disk).
    std::size_t maxEntries = 4'000'000;
};

// `entries` without those `pruning` drops, as of `runSeconds`.
std::vector<CacheEntry> prunedEntries(std::vector<CacheEntry> entries, const CachePruning& pruning,
                                      std::int64_t runSeconds);

} // namespace brevlane
