/*
 * Keeps cache entries in one vector and finds them by device and inode through an open-addressed
 * index of positions. Lookups and insertions both go through slotFor, which steps from slot to
 * slot until it meets the key or a free slot. tryPut grows the index before it probes, so a free
 * slot is there to end the search.
 */
#include "core/checksums/EntryTable.h"

#include <algorithm>
#include <bit>

namespace brevlane {

namespace {

std::size_t hashOf(std::uint64_t device, std::uint64_t inode) {
    const std::uint64_t h = (inode ^ (device * 0xc2b2ae3d27d4eb4fULL)) * 0x9e3779b97f4a7c15ULL;
    // The mask keeps only low bits, and a product's low bits depend only on its factors' low bits,
    // so the high half is folded in.
    return static_cast<std::size_t>(h ^ (h >> 32));
}

} // namespace

std::uint32_t& EntryTable::slotFor(std::uint64_t device, std::uint64_t inode) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hashOf(device, inode) & mask;; at = (at + 1) & mask) {
        std::uint32_t& slot = slots_[at];
        if (slot == 0) return slot;
        const FileStamp& stamp = entries_[slot - 1].stamp;
        if (stamp.device == device && stamp.inode == inode) return slot;
    }
}

void EntryTable::reserve(std::size_t count) {
    entries_.reserve(count);
    const std::size_t wanted = std::bit_ceil(std::max<std::size_t>(2 * count, 16));
    if (wanted <= slots_.size()) return;
    slots_.assign(wanted, 0);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        slotFor(entries_[i].stamp.device, entries_[i].stamp.inode) =
            static_cast<std::uint32_t>(i + 1);
}

CacheEntry* EntryTable::find(std::uint64_t device, std::uint64_t inode) {
    if (entries_.empty()) return nullptr;
    const std::uint32_t slot = slotFor(device, inode);
    return slot == 0 ? nullptr : &entries_[slot - 1];
}

std::pair<CacheEntry*, bool> EntryTable::tryPut(const CacheEntry& entry) {
    // Growing has to come before slotFor, whose reference points into the slots that growing
    // replaces. With 8 entries in 16 slots, 18 > 16 asks for room for 16, giving 32 slots.
    if (2 * (entries_.size() + 1) > slots_.size())
        reserve(std::max<std::size_t>(2 * entries_.size(), entries_.size() + 1));
    std::uint32_t& slot = slotFor(entry.stamp.device, entry.stamp.inode);
    if (slot != 0) return {&entries_[slot - 1], false};
    entries_.push_back(entry);
    slot = static_cast<std::uint32_t>(entries_.size());
    return {&entries_.back(), true};
}

void EntryTable::put(const CacheEntry& entry) {
    const auto [slot, added] = tryPut(entry);
    if (!added) *slot = entry;
}

} // namespace brevlane
