/*
 * Runs OrderedWalk at several thread counts over a fixed tree whose recursive visiting order is
 * known beforehand. One callback hands back a folder's subfolders and a made-up page; the other
 * checks that page and logs the folder. Between them they count the folders prepared but not yet
 * committed, and the tests hold the peak of that count against the limits set on the walk. The
 * page size is set before the run, since the callbacks read it without a lock.
 */
#include "core/run/OrderedWalk.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brevlane {
namespace {

// A made-up tree of a few hundred folders, uneven in breadth and depth, with the order a plain
// recursive walk visits it in.
struct Tree {
    std::map<std::string, std::vector<std::string>> subfolders;
    std::vector<std::string> walkOrder;

    Tree() { grow("/t/", 0, 7); }

    // Leaves get an empty entry too, so the lookup in prepare() finds every folder.
    void grow(const std::string& folder, int depth, std::uint32_t seed) {
        walkOrder.push_back(folder);
        // Stays valid through the recursion: std::map does not move its elements when others are
        // inserted.
        std::vector<std::string>& names = subfolders[folder];
        // The product wraps at 32 bits. For the root, 7 * 2654435761 wraps to 1401181143, the
        // shift gives 10946727, and % 5 leaves 2 subfolders, grown with seeds 218 and 219.
        const std::uint32_t count = depth >= 5 ? 0 : (seed * 2654435761u >> 7) % 5;
        for (std::uint32_t i = 0; i < count; ++i)
            names.push_back("d" + std::to_string(i));
        for (std::uint32_t i = 0; i < count; ++i)
            grow(folder + names[i] + "/", depth + 1, seed * 31 + i + 1);
    }
};

// Uneven, repeatable pauses, so threads finish out of order.
void pauseFor(const std::string& folder, int scale) {
    const auto micros = std::hash<std::string>{}(folder) % 200;
    std::this_thread::sleep_for(std::chrono::microseconds(micros * static_cast<unsigned>(scale)));
}

class OrderedWalkTest : public ::testing::TestWithParam<unsigned> {
protected:
    Tree tree;
    std::mutex mutex;
    std::vector<std::string> committed;
    std::atomic<int> ahead = 0; // prepared or being prepared, not yet committed
    std::atomic<int> mostAhead = 0;
    std::size_t pageBytes = 10;

    OrderedWalk::Prepare prepare() {
        return [this](const std::string& folder) {
            const int now = ++ahead;
            // A failed exchange reloads `most`, so the loop ends once this count is stored or
            // another thread has stored one as high.
            for (int most = mostAhead; now > most && !mostAhead.compare_exchange_weak(most, now);) {
            }
            pauseFor(folder, 1);
            return PreparedFolder{tree.subfolders.at(folder), folder + std::string(pageBytes, '.')};
        };
    }
    OrderedWalk::Commit commit(const std::string& failAt = {}) {
        // `failAt` is copied because the callback outlives the argument.
        return [this, failAt](const std::string& folder, PreparedFolder& prepared) {
            --ahead;
            EXPECT_EQ(*prepared.page, folder + std::string(pageBytes, '.'));
            pauseFor(folder + "commit", 1);
            const std::lock_guard lock(mutex);
            committed.push_back(folder);
            return folder == failAt ? brevlane::WalkStatus::Stop : brevlane::WalkStatus::GoOn;
        };
    }
};

TEST_P(OrderedWalkTest, CommitsEveryFolderOnceInWalkOrderAndRunsAheadNoFurtherThanAllowed) {
    ASSERT_GT(tree.walkOrder.size(), 100u);
    const unsigned jobs = GetParam();
    OrderedWalk walk(jobs, prepare(), commit());
    walk.aheadFolders = 3;
    EXPECT_EQ(walk.run("/t/"), brevlane::WalkStatus::GoOn);
    EXPECT_EQ(committed, tree.walkOrder);
    // The run's own thread may prepare the folder it must commit next beyond the limit.
    EXPECT_LE(mostAhead, 4);
    if (jobs > 1) {
        EXPECT_GE(mostAhead, 2) << "nothing was prepared ahead";
    }
}

TEST_P(OrderedWalkTest, ThePagesWaitingForTheirTurnStayWithinTheByteLimit) {
    pageBytes = 1000;
    const unsigned jobs = GetParam();
    OrderedWalk walk(jobs, prepare(), commit());
    walk.aheadFolders = 100;
    // Each page is its folder's name plus 1000 dots, so three already pass 3000 bytes, long before
    // 100 folders are reached.
    walk.aheadBytes = 3 * pageBytes;
    EXPECT_EQ(walk.run("/t/"), brevlane::WalkStatus::GoOn);
    EXPECT_EQ(committed, tree.walkOrder);
    // Past the limit no helper starts another folder; those already started finish.
    EXPECT_LE(mostAhead, static_cast<int>(3 + jobs + 1));
}

TEST_P(OrderedWalkTest, TheFirstFailingCommitEndsTheWalk) {
    const std::string failAt = tree.walkOrder[tree.walkOrder.size() / 2];
    OrderedWalk walk(GetParam(), prepare(), commit(failAt));
    EXPECT_EQ(walk.run("/t/"), brevlane::WalkStatus::Stop);
    // Includes the failing folder, which commit() logs before it returns Stop.
    const std::vector<std::string> before(tree.walkOrder.begin(),
                                          tree.walkOrder.begin() + tree.walkOrder.size() / 2 + 1);
    EXPECT_EQ(committed, before);
}

INSTANTIATE_TEST_SUITE_P(Jobs, OrderedWalkTest, ::testing::Values(1u, 2u, 4u, 8u));

} // namespace
} // namespace brevlane
