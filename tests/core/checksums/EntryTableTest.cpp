/*
 * Runs the same random puts on an EntryTable and on a std::map keyed by device and inode, then
 * compares the two. Each put is checked as it returns, and at the end size, find and all must
 * agree with the map.
 */
#include "core/checksums/EntryTable.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <utility>

namespace brevlane {
namespace {

// The step number passed as seen marks which write an entry came from, so a put that wrongly kept
// or replaced an entry shows up in lastSeen.
CacheEntry entryOf(std::uint64_t device, std::uint64_t inode, std::int64_t seen) {
    CacheEntry entry;
    entry.stamp.device = device;
    entry.stamp.inode = inode;
    entry.stamp.size = static_cast<std::int64_t>(inode % 977);
    entry.digest.bytes[0] = static_cast<std::uint8_t>(seen);
    entry.lastSeen = seen;
    return entry;
}

// Against a plain map, through growth from empty and from a reserve: the same inode on other
// devices, neighbouring inodes and repeated files, put over and put only when absent.
TEST(EntryTable, holdsWhatAMapWouldHold) {
    for (const std::size_t reserved : {std::size_t{0}, std::size_t{5000}}) {
        EntryTable table;
        table.reserve(reserved);
        std::map<std::pair<std::uint64_t, std::uint64_t>, CacheEntry> expected;
        // Seeded with the reserve, so each pass repeats the same sequence on every run.
        std::mt19937_64 random(reserved);
        for (int i = 0; i < 20000; ++i) {
            const std::uint64_t device = random() % 3;
            // At most 12,000 files are possible for 20,000 steps, so many repeat. On device 2 the
            // inodes are multiples of 2^20, whose low 20 bits are all zero; placing entries by low
            // bits alone would pile them up.
            const std::uint64_t inode = (random() % 4000) * (device == 2 ? 1 << 20 : 1);
            const CacheEntry entry = entryOf(device, inode, i);
            if (random() % 2 == 0) {
                table.put(entry);
                expected.insert_or_assign({device, inode}, entry);
            } else {
                // When the file is already there, slot points to the entry that stayed, not to the
                // one offered.
                const auto [slot, added] = table.tryPut(entry);
                const auto [kept, fresh] = expected.try_emplace({device, inode}, entry);
                EXPECT_EQ(added, fresh);
                EXPECT_EQ(*slot, kept->second);
            }
        }
        ASSERT_EQ(table.size(), expected.size()) << reserved;
        for (const auto& [key, entry] : expected) {
            const CacheEntry* found = table.find(key.first, key.second);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(*found, entry);
        }
        // Devices run from 0 to 2, so this looks for an absent key in a filled table.
        EXPECT_EQ(table.find(7, 1), nullptr);
        auto all = table.all();
        EXPECT_EQ(all.size(), expected.size());
        for (const CacheEntry& entry : all)
            EXPECT_EQ(expected.at({entry.stamp.device, entry.stamp.inode}), entry);
    }
    // A table that never received an entry must answer a lookup too.
    EXPECT_EQ(EntryTable().find(0, 0), nullptr);
}

} // namespace
} // namespace brevlane
