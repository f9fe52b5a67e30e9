/*
 * Exercises the cache in memory, with no files involved. Stamps and digests are built by hand, go
 * in through remember or merge, and are read back by find, findEach or entries; prunedEntries
 * works on a plain list. Times are counted from one fixed run start, since that moment decides
 * which files may be remembered and what lastSeen a used entry gets.
 */
#include "core/checksums/DigestCache.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>

namespace brevlane {
namespace {

constexpr std::int64_t runSeconds = 2'000'000'000;

DigestCache cacheOfTheRun() {
    return DigestCache(std::chrono::system_clock::time_point(std::chrono::seconds(runSeconds)));
}

// Only inode and change time vary. Two stamps with the same inode are thus two states of one file,
// and the change time says which is newer.
FileStamp stampChangedAt(std::uint64_t inode, std::int64_t changedSeconds) {
    return FileStamp{.device = 7,
                     .inode = inode,
                     .size = 10,
                     .modifiedSeconds = 1000,
                     .modifiedNanoseconds = 5,
                     .changedSeconds = changedSeconds,
                     .changedNanoseconds = 9};
}

Sha256Digest digestOf(std::uint8_t tag) {
    return Sha256Digest{{tag}};
}

// The limit is the run's start minus one second, inclusive and exact to the nanosecond. A change
// at runSeconds - 2 plus 999,999,999 ns lies 1.000000001 s before the start and is kept; one at
// runSeconds - 1 plus 1 ns lies 0.999999999 s before it and is not.
TEST(DigestCache, remembersOnlyFilesChangedASecondBeforeTheRun) {
    struct Case {
        std::int64_t changedSeconds;
        std::int64_t changedNanoseconds;
        bool remembered;
    };
    const Case cases[] = {
        {runSeconds - 5, 0, true},    {runSeconds - 2, 999'999'999, true},
        {runSeconds - 1, 0, true}, // exactly a second before
        {runSeconds - 1, 1, false},   {runSeconds, 0, false},
        {runSeconds + 100, 0, false}, // a clock set back
    };
    for (const Case& c : cases) {
        DigestCache cache = cacheOfTheRun();
        FileStamp stamp = stampChangedAt(1, c.changedSeconds);
        stamp.changedNanoseconds = c.changedNanoseconds;
        cache.remember(stamp, digestOf(1));
        EXPECT_EQ(cache.find(stamp).has_value(), c.remembered) << c.changedSeconds - runSeconds;
        // Counting the entries shows that a refused stamp is not stored at all, rather than stored
        // and passed over by find.
        EXPECT_EQ(cache.entries().size(), c.remembered ? 1u : 0u);
    }
}

TEST(DigestCache, aFileHasOneEntryTheNewestOfItsStates) {
    DigestCache cache = cacheOfTheRun();
    cache.remember(stampChangedAt(1, 100), digestOf(1));
    cache.remember(stampChangedAt(1, 200), digestOf(2));
    // The newer state took the place of the older one, so the old stamp finds nothing instead of a
    // digest that no longer fits.
    EXPECT_FALSE(cache.find(stampChangedAt(1, 100)));
    EXPECT_EQ(cache.find(stampChangedAt(1, 200)), digestOf(2));

    // Merged entries replace an older state only, whatever their order.
    const CacheEntry merged[] = {
        {stampChangedAt(1, 150), digestOf(3), runSeconds + 50}, // older state of file 1
        {stampChangedAt(2, 300), digestOf(4), 10},              // a file not known here
        {stampChangedAt(3, 400), digestOf(5), 10},
        {stampChangedAt(3, 500), digestOf(6), 10}, // a newer state of file 3 after it
    };
    // Change time decides, not sighting: file 1 at 150 loses to the known state at 200 even though
    // it was seen later. File 3 comes twice in the same call and its state at 500 replaces the one
    // at 400, which leaves three entries.
    cache.merge(merged);
    EXPECT_EQ(cache.find(stampChangedAt(1, 200)), digestOf(2));
    EXPECT_EQ(cache.find(stampChangedAt(2, 300)), digestOf(4));
    EXPECT_FALSE(cache.find(stampChangedAt(3, 400)));
    EXPECT_EQ(cache.find(stampChangedAt(3, 500)), digestOf(6));
    EXPECT_EQ(cache.entries().size(), 3u);
}

TEST(DigestCache, findMarksAnEntryAsSeenAndMergeKeepsTheLatestSighting) {
    DigestCache cache = cacheOfTheRun();
    const CacheEntry old{stampChangedAt(1, 100), digestOf(1), 5};
    const CacheEntry unused{stampChangedAt(2, 100), digestOf(2), 5};
    cache.merge(std::vector{old, unused});
    // Being found moves this entry's lastSeen from 5 to runSeconds. The merge below then offers
    // runSeconds + 60 for it, which is later and wins, while the entry not looked up is offered 1
    // and keeps its 5.
    ASSERT_TRUE(cache.find(old.stamp));
    const CacheEntry laterSighting{old.stamp, old.digest, runSeconds + 60};
    const CacheEntry earlierSighting{unused.stamp, unused.digest, 1};
    cache.merge(std::vector{laterSighting, earlierSighting});
    auto entries = cache.entries();
    // entries() promises no order, so the checks by index need one.
    std::sort(entries.begin(), entries.end(), [](const CacheEntry& a, const CacheEntry& b) {
        return a.stamp.inode < b.stamp.inode;
    });
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].lastSeen, runSeconds + 60);
    EXPECT_EQ(entries[1].lastSeen, 5);
}

// A folder's files looked up at once answer as one by one: a digest for an exact stamp only,
// nothing for a file without one, and every entry used marked as seen.
TEST(DigestCache, findEachAnswersAsFindDoes) {
    DigestCache cache = cacheOfTheRun();
    const CacheEntry known[] = {{stampChangedAt(1, 100), digestOf(1), 5},
                                {stampChangedAt(2, 100), digestOf(2), 5}};
    cache.merge(known);
    // Same device and inode as a known entry but size 11 instead of 10: the lookup reaches that
    // entry and must still refuse it.
    FileStamp otherSize = stampChangedAt(2, 100);
    otherSize.size += 1;
    const std::optional<FileStamp> stamps[] = {stampChangedAt(1, 100), std::nullopt, otherSize,
                                               stampChangedAt(3, 100), stampChangedAt(2, 100)};
    // One result for each stamp, at the same index. Empty results must stay in place, or the
    // digest of the last file would land on another.
    std::optional<Sha256Digest> digests[std::size(stamps)];
    cache.findEach(stamps, digests);
    const std::optional<Sha256Digest> expected[] = {digestOf(1), std::nullopt, std::nullopt,
                                                    std::nullopt, digestOf(2)};
    for (std::size_t i = 0; i < std::size(stamps); ++i)
        EXPECT_EQ(digests[i], expected[i]) << i;
    // Both known entries were hit by their exact stamps, so both have gone from 5 to the run's
    // start.
    for (const CacheEntry& entry : cache.entries())
        EXPECT_EQ(entry.lastSeen, runSeconds) << entry.stamp.inode;
}

TEST(DigestCache, pruningDropsWhatNoRunUsedLately) {
    std::vector<CacheEntry> entries;
    // Counted back from the run, these entries went unseen for 0, 10, 1000 and -5 seconds, the
    // last one having been seen by a run that started later.
    const std::int64_t seen[] = {runSeconds, runSeconds - 10, runSeconds - 1000, runSeconds + 5};
    for (std::size_t i = 0; i < std::size(seen); ++i)
        entries.push_back({stampChangedAt(i, 100), digestOf(1), seen[i]});
    struct Case {
        CachePruning pruning;
        std::vector<std::int64_t> kept; // lastSeen of the entries that stay, sorted
    };
    // The age limit is inclusive: with 10 seconds the entry unseen for exactly 10 stays and the
    // one at 1000 goes. maxEntries keeps the latest seen, so 2 leaves ages 0 and -5, and 0 leaves
    // nothing. The defaults keep all four.
    const Case cases[] = {
        {{}, {runSeconds - 1000, runSeconds - 10, runSeconds, runSeconds + 5}},
        {{.maxUnseen = std::chrono::seconds(0)}, {runSeconds, runSeconds + 5}},
        {{.maxUnseen = std::chrono::seconds(10)}, {runSeconds - 10, runSeconds, runSeconds + 5}},
        {{.maxEntries = 2}, {runSeconds, runSeconds + 5}},
        {{.maxUnseen = std::chrono::seconds(10), .maxEntries = 0}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::int64_t> kept;
        for (const CacheEntry& entry : prunedEntries(entries, c.pruning, runSeconds))
            kept.push_back(entry.lastSeen);
        // Only which entries stay is checked, not the order prunedEntries returns them in.
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, c.kept) << c.pruning.maxUnseen.count() << " " << c.pruning.maxEntries;
    }
}

} // namespace
} // namespace brevlane
