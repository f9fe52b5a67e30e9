#include "core/run/BuiltPages.h"
#include "core/run/WriteAheadRoom.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace brevlane {
namespace {

TEST(WriteAheadRoom, RoomIsTakenAndGivenBackAndNoneIsLeftOnceClosed) {
    WriteAheadRoom room(2);
    EXPECT_TRUE(room.tryTake());
    EXPECT_TRUE(room.take());
    EXPECT_FALSE(room.tryTake());
    room.giveBack();
    EXPECT_TRUE(room.tryTake());
    room.giveBack();
    room.close();
    EXPECT_FALSE(room.tryTake());
    EXPECT_FALSE(room.take());
}

TEST(WriteAheadRoom, AWaitingThreadWakesWhenRoomComesBackOrTheRoomCloses) {
    {
        // Room for 16 pages wakes a waiter once 2 have come back.
        WriteAheadRoom room(16);
        for (int i = 0; i < 16; ++i)
            ASSERT_TRUE(room.tryTake());
        auto waiter = std::async(std::launch::async, [&] { return room.take(); });
        room.giveBack();
        room.giveBack();
        EXPECT_TRUE(waiter.get());
    }
    {
        WriteAheadRoom room(1);
        ASSERT_TRUE(room.tryTake());
        auto waiter = std::async(std::launch::async, [&] { return room.take(); });
        room.close();
        EXPECT_FALSE(waiter.get());
    }
}

TEST(WriteAheadRoom, AThreadWaitingForRoomIsCalledAwayWhenItHasMoreToDoElsewhere) {
    WriteAheadRoom room(1);
    ASSERT_TRUE(room.tryTake());
    std::atomic<bool> elsewhere = false;
    auto waiter = std::async(std::launch::async,
                             [&] { return room.takeUnless([&] { return elsewhere.load(); }); });
    // Time for the waiter to reach its wait: one that did not wait would find nothing to do.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    elsewhere = true;
    room.wake();
    EXPECT_EQ(waiter.get(), WriteAheadRoom::Wait::Elsewhere);
    // Room, when there is some, is taken whatever waits elsewhere; none once closed.
    room.giveBack();
    EXPECT_EQ(room.takeUnless([] { return false; }), WriteAheadRoom::Wait::Taken);
    room.close();
    EXPECT_EQ(room.takeUnless([] { return true; }), WriteAheadRoom::Wait::Closed);
}

TEST(BuiltPages, ATurnWaitsForAPageBeingWrittenAheadAndAClaimedOrTakenPageIsNotClaimedAgain) {
    BuiltPages built(1 << 20, "<start>", "<end>");
    SettledPage page{std::string("<start>rows<end>"), false, 16, 0};
    std::optional<std::string> listing;
    built.put(0, page, listing, {});
    built.put(1, page, listing, {});

    std::optional<Built> claimed = built.claim(0);
    ASSERT_TRUE(claimed);
    ASSERT_EQ(claimed->state, Built::State::Text);
    EXPECT_EQ(built.whole(*claimed->held), "<start>rows<end>");
    EXPECT_FALSE(built.claim(0));

    std::promise<void> started;
    auto turn = std::async(std::launch::async, [&] {
        started.set_value();
        return built.take(0).state;
    });
    started.get_future().wait();
    // Time for the turn to reach its wait: one that did not wait would see the claim.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    built.ready(0, Built::failed(Failure{FailureKind::Other, "/t/index.html", 5}));
    EXPECT_EQ(turn.get(), Built::State::Failed);

    // Taken at its turn, a page is no longer there to claim; nor is one only to compare.
    EXPECT_EQ(built.take(1).state, Built::State::Text);
    EXPECT_FALSE(built.claim(1));
    SettledPage same{std::string(), true, 16, 16};
    built.put(2, same, listing, {});
    EXPECT_FALSE(built.claim(2));
    // Never built (past every budget): claimed, to be built again.
    EXPECT_TRUE(built.claim(3));
}

TEST(BuiltPages, APagePutBackAfterItsClaimIsCountedAgainstNoBudgetButLeavesWithItsTurn) {
    // A budget of one page: a page put back beyond it still waits for its turn, and once
    // taken, the budget holds a page again.
    BuiltPages built(20, "", "");
    std::optional<std::string> listing;
    SettledPage first{std::string(16, 'a'), false, 16, 0};
    built.put(0, first, listing, {});
    std::optional<Built> claimed = built.claim(0);
    ASSERT_TRUE(claimed);
    SettledPage second{std::string(16, 'b'), false, 16, 0};
    built.put(1, second, listing, {});
    ASSERT_EQ(built.take(1).state, Built::State::Text);
    built.ready(0, Built::text(std::string(16, 'a')));
    Built back = built.take(0);
    ASSERT_EQ(back.state, Built::State::Text);
    EXPECT_EQ(built.whole(*back.held), std::string(16, 'a'));
    SettledPage third{std::string(16, 'c'), false, 16, 0};
    built.put(2, third, listing, {});
    SettledPage fourth{std::string(8, 'd'), false, 8, 0};
    built.put(3, fourth, listing, {});
    EXPECT_EQ(built.take(2).state, Built::State::Text);
    EXPECT_NE(built.take(3).state, Built::State::Text); // beyond the budget, with the third
}

} // namespace
} // namespace brevlane
