#pragma once

#include "core/checksums/CacheEntry.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace brevlane {

// Cache entries by file (device and inode), side by side in one block with a small index of
// positions: a loaded cache goes in without an allocation per entry. Entries are never
// removed (pruning works on a copy), so the open addressing needs no markers of removal.
class EntryTable {
public:
    // The entry of the file, or null; valid until the next entry is put in.
    CacheEntry* find(std::uint64_t device, std::uint64_t inode);
    // The file's entry, and whether `entry` was put in as it (else the one there stays).
    std::pair<CacheEntry*, bool> tryPut(const CacheEntry& entry);
    // `entry` in place of whatever the file had.
    void put(const CacheEntry& entry);
    // Room for `count` entries in all without growing again.
    void reserve(std::size_t count);
    std::size_t size() const { return entries_.size(); }
    const std::vector<CacheEntry>& all() const { return entries_; }

private:
    // The slot of the file's entry, or the free slot where it would go; the index has room.
    std::uint32_t& slotFor(std::uint64_t device, std::uint64_t inode);

    std::vector<CacheEntry> entries_;
    // Per slot, an entry's position plus one, or 0 when free; a power of two of them, at most
    // half used.
    std::vector<std::uint32_t> slots_;
};

} // namespace brevlane
