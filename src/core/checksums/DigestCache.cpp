/*
 * Keeps digests in a table looked up by device and inode, and hands one out only when the whole
 * stamp still matches. One mutex guards the table, the run's start and the unsaved flag: public
 * methods lock it, and the private helpers must not, as locking it twice in one thread is
 * undefined. Lookups also refresh lastSeen, by which prunedEntries later chooses what to keep.
 */
#include "core/checksums/DigestCache.h"

#include <algorithm>
#include <tuple>

namespace brevlane {

namespace {

// Which of two entries for one file is of its newer state: change times only move forward.
bool isNewer(const CacheEntry& a, const CacheEntry& b) {
    // Compared in this order, with lastSeen only breaking ties: (10 s, 5 ns, seen 0) is newer than
    // (10 s, 4 ns, seen 99).
    return std::tie(a.stamp.changedSeconds, a.stamp.changedNanoseconds, a.lastSeen) >
           std::tie(b.stamp.changedSeconds, b.stamp.changedNanoseconds, b.lastSeen);
}

std::int64_t secondsOf(std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

} // namespace

DigestCache::DigestCache(std::chrono::system_clock::time_point runStart)
    : runStart_(runStart), runSeconds_(secondsOf(runStart)) {}

void DigestCache::restart(std::chrono::system_clock::time_point roundStart) {
    const std::lock_guard lock(mutex_);
    // Both forms of the start change under one lock, so no thread sees them disagree. Entries and
    // the unsaved flag stay as they are.
    runStart_ = roundStart;
    runSeconds_ = secondsOf(roundStart);
}

bool DigestCache::unsaved() const {
    const std::lock_guard lock(mutex_);
    return unsaved_;
}

void DigestCache::markSaved() {
    const std::lock_guard lock(mutex_);
    unsaved_ = false;
}

void DigestCache::markUnsaved() {
    const std::lock_guard lock(mutex_);
    unsaved_ = true;
}

std::int64_t DigestCache::runSeconds() const {
    const std::lock_guard lock(mutex_);
    return runSeconds_;
}

std::optional<Sha256Digest> DigestCache::find(const FileStamp& stamp) {
    const std::lock_guard lock(mutex_);
    return findHeld(stamp);
}

void DigestCache::findEach(std::span<const std::optional<FileStamp>> stamps,
                           std::span<std::optional<Sha256Digest>> digests) {
    const std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < stamps.size() && i < digests.size(); ++i)
        if (stamps[i])
            if (auto found = findHeld(*stamps[i])) digests[i] = found;
}

std::optional<Sha256Digest> DigestCache::findHeld(const FileStamp& stamp) {
    CacheEntry* const found = table_.find(stamp.device, stamp.inode);
    // A differing stamp is a plain miss; the entry keeps its old lastSeen and can age out.
    if (found == nullptr || found->stamp != stamp) return std::nullopt;
    constexpr std::int64_t day = 24 * 60 * 60;
    // Tested before lastSeen moves, or the gap would be lost. A gap of 86,400 seconds asks for a
    // save, 86,399 does not.
    if (runSeconds_ - found->lastSeen >= day) unsaved_ = true;
    // A merged entry may carry a later time than this run's, which must not go backwards.
    found->lastSeen = std::max(found->lastSeen, runSeconds_);
    return found->digest;
}

void DigestCache::remember(const FileStamp& stamp, const Sha256Digest& digest) {
    const auto changed = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(stamp.changedSeconds) +
            std::chrono::nanoseconds(stamp.changedNanoseconds)));
    const std::lock_guard lock(mutex_);
    // For a run started at 100.0 s, a change at 99.0 is remembered and one at 99.5 is not.
    if (changed + std::chrono::seconds(1) > runStart_) return;
    table_.put(CacheEntry{stamp, digest, runSeconds_});
    unsaved_ = true;
}

// With equal stamps the held digest stays and only lastSeen may advance; otherwise the newer state
// replaces the whole entry. The unsaved flag is not touched.
void DigestCache::keepNewer(const CacheEntry& entry) {
    const auto [slot, added] = table_.tryPut(entry);
    if (added) return;
    if (slot->stamp == entry.stamp)
        slot->lastSeen = std::max(slot->lastSeen, entry.lastSeen);
    else if (isNewer(entry, *slot))
        *slot = entry;
}

void DigestCache::merge(std::span<const CacheEntry> entries) {
    const std::lock_guard lock(mutex_);
    table_.reserve(table_.size() + entries.size()); // a loaded file's entries, without rehashing
    for (const CacheEntry& entry : entries)
        keepNewer(entry);
}

std::vector<CacheEntry> DigestCache::entries() const {
    const std::lock_guard lock(mutex_);
    return table_.all();
}

std::vector<CacheEntry> prunedEntries(std::vector<CacheEntry> entries, const CachePruning& pruning,
                                      std::int64_t runSeconds) {
    // The cut is strict: with runSeconds 1000 and maxUnseen 0, an entry seen at 1000 stays and one
    // seen at 999 goes.
    const std::int64_t oldest = runSeconds - pruning.maxUnseen.count();
    std::erase_if(entries, [&](const CacheEntry& entry) { return entry.lastSeen < oldest; });
    if (entries.size() > pruning.maxEntries) {
        const auto keep = entries.begin() + static_cast<std::ptrdiff_t>(pruning.maxEntries);
        // Moves the maxEntries latest entries to the front without fully sorting them; which of
        // several equal times at the cut survive is unspecified.
        std::nth_element(
            entries.begin(), keep, entries.end(),
            [](const CacheEntry& a, const CacheEntry& b) { return a.lastSeen > b.lastSeen; });
        entries.erase(keep, entries.end());
    }
    return entries;
}

} // namespace brevlane
