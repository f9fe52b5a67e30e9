/*
 * Tests sharing a tree of items among threads through one SharedWork pool. HeapWalk seeds the pool
 * with item 1; each thread takes an item, records it in a set under the pool's own mutex and gives
 * its children back, until take() yields nothing. The tests then read the set, once run() has
 * returned or thrown.
 */
#include "core/platform/SharedWork.h"

#include "core/platform/HelperThreads.h"

#include <atomic>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>

namespace brevlane {
namespace {

// A binary tree of items numbered as a heap: item n has children 2n and 2n + 1 below `count`.
struct HeapWalk {
    explicit HeapWalk(unsigned items, const std::atomic<bool>* cancel = nullptr)
        : count(items), work(1, cancel) {}

    // Items start at 1, so the default throwAt of 0 matches none.
    void run(unsigned threads, unsigned throwAt = 0) {
        const auto loop = [&] {
            std::unique_lock lock(work.mutex());
            while (auto turn = work.take(lock)) {
                const unsigned n = turn->item;
                lock.unlock();
                if (n == throwAt) throw std::runtime_error("item failed");
                lock.lock();
                seen.insert(n);
                // Children are given in the same hold of the lock as finished(), so no thread sees
                // the item done without them.
                for (unsigned child : {2 * n, 2 * n + 1})
                    if (child < count) work.give(child);
                turn->finished();
            }
        };
        // The caller runs the loop too: one thread means no helpers.
        HelperThreads helpers(threads - 1, loop, [&] { work.stop(); });
        loop();
        helpers.finish();
    }

    unsigned count;
    SharedWork<unsigned> work;
    std::set<unsigned> seen;
};

TEST(SharedWorkTest, EveryItemIsTakenOnceOnAnyNumberOfThreads) {
    for (unsigned threads : {1u, 2u, 8u}) {
        HeapWalk walk(5000);
        walk.run(threads);
        // Item 2499 gives 4998 and 4999; 2500 would give 5000, which is not below count.
        EXPECT_EQ(walk.seen.size(), 4999u) << threads << " threads";
        EXPECT_EQ(*walk.seen.begin(), 1u);
        EXPECT_EQ(*walk.seen.rbegin(), 4999u);
    }
}

TEST(SharedWorkTest, AThrowStopsTheStepAndReachesTheCaller) {
    for (unsigned threads : {1u, 4u}) {
        HeapWalk walk(5000);
        // Item 3 throws: nothing below it is ever given, and every thread ends.
        EXPECT_THROW(walk.run(threads, 3), std::runtime_error) << threads << " threads";
        EXPECT_FALSE(walk.seen.contains(6));
        EXPECT_FALSE(walk.seen.contains(7));
    }
}

TEST(SharedWorkTest, ACancelledStepTakesNothingMore) {
    const std::atomic<bool> cancel{true};
    HeapWalk walk(5000, &cancel);
    walk.run(4);
    EXPECT_TRUE(walk.seen.empty());
}

} // namespace
} // namespace brevlane
