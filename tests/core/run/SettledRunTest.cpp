#include "RecordingRunView.h"
#include "TempDir.h"
#include "core/platform/PosixFileSystem.h"
#include "core/run/Run.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <thread>

namespace brevlane {
namespace {

namespace fs = std::filesystem;
using testing::RecordingRunView;
using testing::RecordingTimer;
using testing::TempDir;

// What tells a rewritten page from one left alone: the file and its bytes.
struct PageStamp {
    ino_t inode = 0;
    std::int64_t modified = 0;
    std::string text;
    friend bool operator==(const PageStamp&, const PageStamp&) = default;
};

// A tree with files at several depths, a folder holding only subfolders (so only pages once a
// run is through), an empty folder and a link to a folder, run with every column.
class SettledRunTest : public ::testing::TestWithParam<unsigned> {
protected:
    SettledRunTest() {
        dir.makeFolder("a/b/c/d");
        dir.makeFolder("a/only/x");
        dir.makeFolder("a/only/y");
        dir.makeFolder("empty");
        dir.writeFile("top.txt", "top");
        dir.writeFile("a/one.txt", std::string(1000, 'a'));
        dir.writeFile("a/b/c/deep.txt", "deep");
        dir.writeFile("a/b/c/d/deeper.txt", std::string(98, 'd'));
        fs::create_directory_symlink(dir / "a", dir / "link");
    }

    RunOutcome run() {
        events.clear();
        RecordingRunView view(events, dir.path());
        RecordingTimer timer(events);
        RunReport report;
        RunSettings settings;
        RunDriver driver({files, clock, view, view, timer, page, settings, report});
        driver.setOptions({.jobs = GetParam(), .publish = publish});
        return driver.CreateFiles();
    }

    void no_pages() const {
        for (const auto& [folder, stamp] : pages())
            fs::remove(dir / (folder + "index.html"));
    }

    // Every page, by folder relative to the tree.
    std::map<std::string, PageStamp> pages() const {
        std::map<std::string, PageStamp> found;
        for (auto it = fs::recursive_directory_iterator(dir.path());
             it != fs::recursive_directory_iterator(); ++it) {
            if (it->is_symlink() || it->path().filename() != "index.html") continue;
            struct stat info {};
            if (::lstat(it->path().c_str(), &info) != 0) continue;
            const std::string folder = it->path().parent_path().string() + "/";
            found[folder.substr(dir.path().size())] = {
                info.st_ino, info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec,
                testing::readFile(it->path())};
        }
        return found;
    }

    static std::set<std::string> changed(const std::map<std::string, PageStamp>& before,
                                         const std::map<std::string, PageStamp>& after) {
        std::set<std::string> folders;
        for (const auto& [folder, stamp] : after)
            if (!before.contains(folder) || before.at(folder) != stamp) folders.insert(folder);
        return folders;
    }

    // The bytes of the regular files inside `folder` at any depth, following no link, counted
    // by the standard library rather than by the program.
    std::uint64_t bytesBelow(const std::string& folder) const {
        std::uint64_t total = 0;
        for (const auto& item : fs::recursive_directory_iterator(dir / folder))
            if (item.is_regular_file() && !item.is_symlink()) total += item.file_size();
        return total;
    }

    // The size cell of the row that links to `target` in the page of `folder`.
    static std::string sizeCell(const std::string& page, const std::string& target) {
        const auto row = page.find("<A HREF=\"" + target + "\">");
        if (row == std::string::npos) return "(no row)";
        const std::string cell = R"(<TD  Class="info" >)";
        const auto start = page.find(cell, row) + cell.size();
        return page.substr(start, page.find("</TD>", start) - start);
    }

    TempDir dir;
    PosixFileSystem files;
    // Pages are dated by the clock the file system keeps.
    SystemClock clock;
    PageSettings page;
    PublishOptions publish;
    std::vector<std::string> events;
};

TEST_P(SettledRunTest, OneRunLeavesTheTreeAsTheNextFindsIt) {
    ASSERT_EQ(run(), RunOutcome::Done);
    const auto first = pages();
    ASSERT_EQ(first.size(), 9u); // every folder; none through the link
    ASSERT_EQ(run(), RunOutcome::Done);
    EXPECT_EQ(changed(first, pages()), std::set<std::string>{});

    // Each page states its own size, and each folder's size counts the pages below it.
    for (const auto& [folder, stamp] : first) {
        EXPECT_EQ(sizeCell(stamp.text, "index.html"), std::to_string(stamp.text.size())) << folder;
    }
    const std::string& top = first.at("").text;
    EXPECT_EQ(sizeCell(top, "a/index.html"), std::to_string(bytesBelow("a")));
    EXPECT_EQ(sizeCell(top, "empty/index.html"), std::to_string(bytesBelow("empty")));
    EXPECT_EQ(sizeCell(first.at("a/").text, "only/index.html"),
              std::to_string(bytesBelow("a/only")));
}

TEST_P(SettledRunTest, AChangeDeepDownRewritesItsFolderAndTheFoldersAboveOnly) {
    ASSERT_EQ(run(), RunOutcome::Done);
    const auto settled = pages();
    dir.writeFile("a/b/c/deep.txt", "deeper now");
    ASSERT_EQ(run(), RunOutcome::Done);
    const auto after = pages();
    EXPECT_EQ(changed(settled, after), (std::set<std::string>{"", "a/", "a/b/", "a/b/c/"}));
    EXPECT_EQ(sizeCell(after.at("").text, "a/index.html"), std::to_string(bytesBelow("a")));
    ASSERT_EQ(run(), RunOutcome::Done);
    EXPECT_EQ(changed(after, pages()), std::set<std::string>{});
}

TEST_P(SettledRunTest, APageEditedByHandIsPutBackAndNothingElseChanges) {
    ASSERT_EQ(run(), RunOutcome::Done);
    const auto settled = pages();
    // Same length, other bytes: only reading the page tells.
    std::string edited = settled.at("a/only/x/").text;
    edited[edited.size() / 2] ^= 1;
    dir.writeFile("a/only/x/index.html", edited);
    const auto before = pages();
    ASSERT_EQ(run(), RunOutcome::Done);
    const auto after = pages();
    EXPECT_EQ(changed(before, after), std::set<std::string>{"a/only/x/"});
    EXPECT_EQ(after.at("a/only/x/").text, settled.at("a/only/x/").text);
}

TEST_P(SettledRunTest, PagesNotHeldUntilTheirTurnAreBuiltAgainTheSame) {
    // Past the budget a page is built again at its turn, from kept metadata or a new listing.
    const auto runWithBudget = [&](std::size_t budget) {
        no_pages();
        events.clear();
        RecordingRunView view(events, dir.path());
        RunSettings settings;
        settings.Address = dir.path();
        brevlane::Run walk(files, clock, page, settings, GetParam());
        walk.storeBudget = budget;
        walk.pendingLimit = 0; // every page waits for its turn in the budget
        EXPECT_EQ(walk.execute(view), RunOutcome::Done) << budget;
        std::map<std::string, std::string> texts;
        for (const auto& [folder, stamp] : pages())
            texts[folder] = stamp.text;
        return texts;
    };
    const auto held = runWithBudget(std::size_t{32} << 20);
    // 200 bytes: compact metadata of the small folders only; 0: nothing held at all.
    for (const std::size_t budget : {std::size_t{200}, std::size_t{0}}) {
        EXPECT_EQ(runWithBudget(budget), held) << budget;
        const auto before = pages();
        ASSERT_EQ(run(), RunOutcome::Done);
        EXPECT_EQ(changed(before, pages()), std::set<std::string>{}) << budget;
    }
}

TEST_P(SettledRunTest, PagesWithModificationDatesListingsAndWaysUpSettleInOneRunToo) {
    publish = {DateShown::Modified, true, true};
    ASSERT_EQ(run(), RunOutcome::Done);
    const auto first = pages();
    ASSERT_EQ(run(), RunOutcome::Done);
    EXPECT_EQ(changed(first, pages()), std::set<std::string>{});
    // A listing holds its page's times to the second, which the page's write sets: the run
    // after the first may write the listings once more, never a page, and then nothing.
    ASSERT_EQ(run(), RunOutcome::Done);
    const auto listings = [&] {
        std::map<std::string, std::string> found;
        for (const auto& [folder, stamp] : pages())
            found[folder] = testing::readFile(dir / (folder + "index.json"));
        return found;
    };
    const auto settledListings = listings();
    ASSERT_EQ(run(), RunOutcome::Done);
    EXPECT_EQ(listings(), settledListings);
    EXPECT_EQ(changed(first, pages()), std::set<std::string>{});
    EXPECT_EQ(sizeCell(first.at("").text, "a/index.html"), std::to_string(bytesBelow("a")));
}

// Told what the view is told, but the first folder's visit takes over a second: the walk
// reaches every other folder in a later second than the one its files were built in.
class SlowFirstVisit final : public RunEvents {
public:
    explicit SlowFirstVisit(RunEvents& to) : to_(to) {}
    void folderVisited(const std::string& folder) override {
        if (!slept_) std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        slept_ = true;
        to_.folderVisited(folder);
    }
    void pageNotWritten(const Failure& failure) override { to_.pageNotWritten(failure); }
    void runStopped(RunAlert alert, const Failure& failure) override {
        to_.runStopped(alert, failure);
    }

private:
    RunEvents& to_;
    bool slept_ = false;
};

TEST_P(SettledRunTest, ListingsSettleInOneRunHoweverLateTheWalkReachesTheirFolders) {
    publish = {DateShown::Modified, true, true};
    // A link to a folder shows the folder's own times, which a page put in place there moves.
    fs::remove(dir / "link");
    const auto listings = [&] {
        std::map<std::string, PageStamp> found;
        for (const auto& [folder, stamp] : pages()) {
            const fs::path file = dir / (folder + "index.json");
            struct stat status {};
            EXPECT_EQ(::stat(file.c_str(), &status), 0) << file;
            found[folder] = {status.st_ino, status.st_mtim.tv_sec, testing::readFile(file)};
        }
        return found;
    };
    RecordingRunView view(events, dir.path());
    SlowFirstVisit slow(view);
    RecordingTimer timer(events);
    RunReport report;
    RunSettings settings;
    RunDriver driver({files, clock, view, slow, timer, page, settings, report});
    driver.setOptions({.jobs = GetParam(), .publish = publish});
    ASSERT_EQ(driver.CreateFiles(), RunOutcome::Done);
    const auto firstPages = pages();
    const auto firstListings = listings();
    // The times a listing gives its folder's page and itself are the ones the next run reads.
    ASSERT_EQ(run(), RunOutcome::Done);
    EXPECT_EQ(changed(firstPages, pages()), std::set<std::string>{});
    EXPECT_EQ(listings(), firstListings);
}

INSTANTIATE_TEST_SUITE_P(Jobs, SettledRunTest, ::testing::Values(1u, 2u, 4u, 7u));

} // namespace
} // namespace brevlane
