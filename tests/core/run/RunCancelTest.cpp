/*
 * Checks that a raised cancel flag ends a run as Cancelled before a page is written. The table
 * cases raise it either before execute() or from the fake file system's listing callback, in the
 * middle of the size scan. Each case builds its own tree, flag and counters, so one case cannot
 * affect the next.
 */
#include "FakeFileSystem.h"
#include "FixedClock.h"
#include "core/run/Run.h"

#include <atomic>
#include <gtest/gtest.h>

namespace brevlane {
namespace {

using testing::FakeFileSystem;

class CountingEvents final : public RunEvents {
public:
    void folderVisited(const std::string&) override { ++visited; }
    void pageNotWritten(const Failure&) override {}
    void runStopped(RunAlert, const Failure&) override {}
    int visited = 0;
};

// A stop asked for ends the run before its next page, also while the whole tree is still
// being read for the folder sizes: nothing is written after it.
TEST(RunCancel, AStopEndsTheRunBeforeItsNextPageEvenDuringTheScan) {
    const struct {
        const char* what;
        bool sizes;
        bool asp;
        int stopAfterListings; // 0: asked for before the run starts
    } cases[] = {
        {"before the start, sizes", true, false, 0},
        {"before the start, server-script pages", false, true, 0},
        {"during the scan", true, false, 5},
    };
    for (const auto& c : cases) {
        FakeFileSystem fs;
        fs.addFolder("/r");
        for (int i = 0; i < 20; ++i) {
            fs.addFolder("/r/d" + std::to_string(i));
            fs.addFile("/r/d" + std::to_string(i) + "/f", 3);
        }
        const testing::FixedClock clock({2004, 12, 14, 9, 5, 7});
        PageSettings page;
        page.cFileSize = c.sizes;
        RunSettings run;
        run.Address = "/r/";
        if (c.asp) run.CodeSelect = ListingKind::asp();
        // Zero makes the flag true from the outset. The counter is already 1 at the first listing,
        // so the callback below then never matches.
        std::atomic<bool> cancel{c.stopAfterListings == 0};
        std::atomic<int> listings{0};
        fs.onList = [&](const std::string&) {
            // Two jobs may list at once; the atomic increment gives each call its own number, so
            // just one of them sees 5.
            if (++listings == c.stopAfterListings) cancel = true;
        };
        CountingEvents events;
        EXPECT_EQ(brevlane::Run(fs, clock, page, run, 2).execute(events, &cancel), RunOutcome::Cancelled)
            << c.what;
        EXPECT_EQ(events.visited, 0) << c.what;
        EXPECT_FALSE(fs.has("/r/index." + run.CodeSelect.text())) << c.what;
        if (c.stopAfterListings > 0) {
            // A full scan lists /r and its 20 subfolders, 21 in all. A lower count shows that the
            // scan was cut short, while leaving room for listings already under way when the fifth
            // raised the flag.
            EXPECT_LT(listings, 21) << c.what << ": the scan read on";
        }
    }
}

} // namespace
} // namespace brevlane
