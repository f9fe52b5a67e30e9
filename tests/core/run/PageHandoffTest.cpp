/*
 * Passes pages from a walk's thread to helper threads through a PageHandoff, over a file system
 * that touches no disk and only records who placed each page. The test thread plays the walk: it
 * gives a page, then asks for its outcome, which places the page there if no helper has done so.
 * The tests check that each page is placed exactly once, on the expected thread where that is
 * fixed, and that helpers leave when the handoff closes.
 */
#include "core/run/PageHandoff.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace brevlane {
namespace {

// Pending pages that only note which thread put them in place, failing or throwing on request.
class PlacesNothing final : public FileSystem {
public:
    struct Page final : PendingFile {
        explicit Page(std::string n) : name(std::move(n)) {}
        std::string name;
    };

    std::expected<FolderEntries, Failure> readFolder(const std::string&) override { return {}; }
    std::expected<std::vector<ListedName>, Failure> listNames(const std::string&) override {
        return {};
    }
    std::expected<std::vector<std::string>, Failure> listSubfolders(const std::string&) override {
        return {};
    }
    bool fileExists(const std::string&) override { return false; }
    std::expected<std::string, Failure> readFile(const std::string&) override { return {}; }
    std::expected<void, Failure> replaceFiles(const std::vector<FileWrite>&, ReplaceMode) override {
        return {};
    }
    std::expected<void, Failure> putInPlace(PendingFile& file) override {
        const auto& page = dynamic_cast<Page&>(file);
        // Throws before noting the thread, so a thrown attempt does not count as a placement. With
        // `throws` at 1 the first call throws and the next goes through.
        if (page.name == "throws" && throws-- > 0) throw std::bad_alloc();
        placedOn.push_back(std::this_thread::get_id());
        if (page.name == "fails") return std::unexpected(Failure{FailureKind::Other, "fails", 28});
        return {};
    }

    std::atomic<int> throws = 0;
    // Has no lock: it relies on the handoff letting one thread at a time place a page.
    std::vector<std::thread::id> placedOn;
};

TEST(PageHandoff, APageIsPutInPlaceOnceWhereverItIsTakenAndItsOutcomeComesBack) {
    const struct {
        const char* what;
        const char* name;
        bool helper;
        int throws;
        bool placedByHelper;
        bool fails;
    } cases[] = {
        {"no helper: the walk places it", "page", false, 0, false, false},
        {"a helper places it", "page", true, 0, true, false},
        {"a helper's failure comes back", "fails", true, 0, true, true},
        {"a helper that throws gives it back", "throws", true, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlacesNothing fs;
        fs.throws = c.throws;
        WriteAheadRoom room(1);
        PageHandoff handoff(fs, room);
        handoff.give(std::make_unique<PlacesNothing::Page>(c.name));
        EXPECT_TRUE(handoff.waiting());
        std::thread helper;
        if (c.helper) {
            helper = std::thread([&] {
                ASSERT_TRUE(handoff.waitForPage());
                try {
                    // True means the page was taken, not that it was placed well: the "fails" row
                    // gets true here and its error from outcome().
                    EXPECT_TRUE(handoff.placeGiven());
                } catch (const std::bad_alloc&) {
                    EXPECT_GT(c.throws, 0);
                }
            });
            // Joined before outcome() is asked, so the walk cannot take the page first and each
            // row has one possible placer.
            helper.join();
        }
        const auto placed = handoff.outcome();
        EXPECT_EQ(placed.has_value(), !c.fails);
        ASSERT_EQ(fs.placedOn.size(), 1u);
        EXPECT_EQ(fs.placedOn[0] != std::this_thread::get_id(), c.placedByHelper);
        EXPECT_FALSE(handoff.waiting());
        EXPECT_FALSE(handoff.placeGiven()); // nothing left to take
    }
}

TEST(PageHandoff, AHelperWaitingForAPageWakesWhenOneIsGivenOrTheHandoffCloses) {
    PlacesNothing fs;
    WriteAheadRoom room(1);
    PageHandoff handoff(fs, room);
    std::atomic<int> placed = 0;
    // More than look at once: the others sleep until woken.
    std::vector<std::thread> helpers;
    for (int i = 0; i < 3; ++i)
        helpers.emplace_back([&] {
            // placeGiven() is false when the walk or another helper took the page first; the
            // helper then waits again.
            while (handoff.waitForPage())
                if (handoff.placeGiven()) ++placed;
        });
    for (int page = 0; page < 50; ++page) {
        handoff.give(std::make_unique<PlacesNothing::Page>("page"));
        // Slower than the helpers look for, now and then, so that they sleep in between.
        if (page % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(handoff.outcome());
    }
    // Ends the helpers' loops, which run until waitForPage() returns false; the joins below depend
    // on it.
    handoff.close();
    for (std::thread& helper : helpers)
        helper.join();
    EXPECT_EQ(fs.placedOn.size(), 50u);
    // How many of the 50 the helpers win depends on timing, so only one is required.
    EXPECT_GT(placed.load(), 0);
}

} // namespace
} // namespace brevlane
