/*
 * Checks the timer that decides when a burst of changes is written. Moments are passed in, so the
 * tests neither sleep nor read a clock. A change makes the timer pending, later changes push the
 * due moment back up to a longest wait, and `written` empties it again.
 */
#include "core/watch/QuietTimer.h"

#include <gtest/gtest.h>
#include <vector>

namespace brevlane {
namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

// A fixed origin; the other moments are offsets from it.
const QuietTimer::TimePoint t0{};

TEST(QuietTimer, NothingWaitsBeforeTheFirstChangeNorAfterTheBurstIsWritten) {
    QuietTimer timer(200ms, 2000ms);
    EXPECT_FALSE(timer.pending());
    EXPECT_FALSE(timer.due(t0 + 1h));
    EXPECT_EQ(timer.waitFrom(t0), std::nullopt);
    timer.changed(t0);
    EXPECT_TRUE(timer.pending());
    timer.written();
    EXPECT_FALSE(timer.pending());
    EXPECT_FALSE(timer.due(t0 + 1h));
}

// Changes at the given moments (ms); when is the burst due?
struct Burst {
    const char* name;
    std::vector<int> changesAt;
    int settle;
    int longest;
    int dueAt;
};

TEST(QuietTimer, ABurstIsDueOnceQuietForTheSettleTimeOrAtTheLongestWait) {
    const Burst bursts[] = {
        {"one change", {0}, 200, 2000, 200},
        {"quiet time counts from the last change", {0, 150, 300}, 200, 2000, 500},
        {"a change just before the end restarts the wait", {0, 199}, 200, 2000, 399},
        {"a tree that never goes quiet is written at the longest wait",
         {0, 100, 200, 300},
         150,
         350,
         350},
        {"no settle time: due at once", {0}, 0, 2000, 0},
    };
    for (const Burst& burst : bursts) {
        SCOPED_TRACE(burst.name);
        QuietTimer timer{Ms(burst.settle), Ms(burst.longest)};
        for (const int at : burst.changesAt) {
            // A table row must keep its changes before its due moment, or its expected values
            // would describe two bursts.
            const auto now = t0 + Ms(at);
            // A change arriving after the burst was due does not happen in this table.
            ASSERT_FALSE(timer.pending() && timer.due(now)) << at;
            timer.changed(now);
        }
        const auto last = t0 + Ms(burst.changesAt.back());
        // For changes at 0 and 199 with a settle time of 200, the burst is due at 399, so 200 ms
        // are left at the last change.
        EXPECT_EQ(timer.waitFrom(last), Ms(burst.dueAt - burst.changesAt.back()));
        // With no settle time the burst is due at 0, so there is no earlier moment in the burst to
        // check.
        if (burst.dueAt > 0) {
            EXPECT_FALSE(timer.due(t0 + Ms(burst.dueAt) - 1ms));
        }
        EXPECT_TRUE(timer.due(t0 + Ms(burst.dueAt)));
        EXPECT_EQ(timer.waitFrom(t0 + Ms(burst.dueAt) + 5ms), Ms(0));
    }
}

TEST(QuietTimer, WaitsAreRoundedUpSoTheyReachTheMoment) {
    QuietTimer timer(10ms, 2000ms);
    timer.changed(t0);
    const auto now = t0 + std::chrono::microseconds(2500);
    // Rounding down to 7 would wake the caller at 9.5 ms, before the 10 ms are over.
    EXPECT_EQ(timer.waitFrom(now), Ms(8)); // 7.5 ms left
    EXPECT_FALSE(timer.due(now + 7ms));
}

TEST(QuietTimer, LongestWaitIsTenSettleTimesAndAtLeastTwoSeconds) {
    EXPECT_EQ(QuietTimer::longestFor(200ms), 2000ms);
    // Ten times zero is zero, so the lower bound of two seconds decides.
    EXPECT_EQ(QuietTimer::longestFor(0ms), 2000ms);
    EXPECT_EQ(QuietTimer::longestFor(500ms), 5000ms);
}

} // namespace
} // namespace brevlane
