/*
 * Checks how RunListings answers requests for folder sizes and folder entries while reading each
 * folder as rarely as it can. Sizing a folder, or scanning a tree up front, keeps the entries met
 * on the way; a later request takes them out of the store, and asking again means a new read. The
 * fake file system counts the reads, while a real temporary tree is used where links and changes
 * on disk matter.
 */
#include "core/generate/RunListings.h"

#include "FakeFileSystem.h"
#include "TempDir.h"
#include "core/platform/PosixFileSystem.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace brevlane {
namespace {

using testing::FakeFileSystem;

TEST(RunListings, SizeCountsRegularFilesAtAnyDepthAndFollowsNoLink) {
    testing::TempDir dir;
    dir.makeFolder("a/b/c");
    dir.writeFile("a/one", std::string(100, 'x'));
    dir.writeFile("a/b/two", std::string(20, 'x'));
    dir.writeFile("a/b/c/three", std::string(3, 'x'));
    // Lies outside a but can be reached through both links. Following either one would add at
    // least 5000 bytes to the totals.
    dir.writeFile("outside", std::string(5000, 'x'));
    std::filesystem::create_directory_symlink(dir.path(), dir / "a/b/up"); // a cycle
    std::filesystem::create_symlink(dir / "outside", dir / "a/link");
    PosixFileSystem fs;
    RunListings listings(fs);
    // 100 + 20 + 3 bytes. One level down the 100 drop out and leave 23, and the lowest folder has
    // just its own 3.
    EXPECT_EQ(listings.takeSize(dir / "a/"), 123u);
    EXPECT_EQ(listings.takeSize(dir / "a/b/"), 23u);
    EXPECT_EQ(listings.takeSize(dir / "a/b/c/"), 3u);
}

// /r/a/b/c/f of 7 bytes and /r/a/b/g of 1.
void fillChain(FakeFileSystem& fs) {
    // The totals are 8 for a, 8 for b and 7 for c, as b adds g to what lies in c.
    fs.addFolder("/r");
    fs.addFolder("/r/a");
    fs.addFolder("/r/a/b");
    fs.addFolder("/r/a/b/c");
    fs.addFile("/r/a/b/c/f", 7);
    fs.addFile("/r/a/b/g", 1);
}

class RunListingsFake : public ::testing::Test {
protected:
    RunListingsFake() { fillChain(fs); }
    FakeFileSystem fs;
};

TEST_F(RunListingsFake, AWholeRunReadsEachFolderOnce) {
    // Pages built one by one size their subfolders when asked; a run scans the tree first.
    for (const int jobs : {0, 1, 4}) {
        // A new tree for each pass, because the read counters would otherwise add up over the
        // three passes.
        FakeFileSystem tree;
        fillChain(tree);
        RunListings listings(tree);
        // With 0 jobs the scan is skipped, and the first request for a size has to total the tree
        // itself. Both ways must give the same answers and the same number of reads.
        if (jobs > 0) listings.scanTree("/r/", static_cast<unsigned>(jobs));
        // What the pages ask for, in walk order: a folder's entries, then its subfolders' sizes.
        ASSERT_TRUE(listings.takeEntries("/r/"));
        // This size covers everything below a, so the entries of a, b and c can be kept from the
        // same reading and served by the requests that follow.
        EXPECT_EQ(listings.takeSize("/r/a/"), 8u);
        ASSERT_TRUE(listings.takeEntries("/r/a/"));
        EXPECT_EQ(listings.takeSize("/r/a/b/"), 8u);
        EXPECT_EQ(listings.takeEntries("/r/a/b/")->size(), 2u);
        EXPECT_EQ(listings.takeSize("/r/a/b/c/"), 7u);
        EXPECT_EQ(listings.takeEntries("/r/a/b/c/")->size(), 1u);
        for (const char* folder : {"/r/", "/r/a/", "/r/a/b/", "/r/a/b/c/"})
            EXPECT_EQ(tree.readFolderCalls(folder), 1) << folder << " jobs " << jobs;
        // The kept metadata takes its names from a names-only listing.
        for (const char* folder : {"/r/a/", "/r/a/b/", "/r/a/b/c/"})
            EXPECT_EQ(tree.listNamesCalls(folder), 1) << folder << " jobs " << jobs;
        // Taking something releases it. After a complete walk the store is empty, so it doesn't
        // grow with the number of folders already done.
        EXPECT_EQ(listings.storeBytes(), 0u);
    }
}

TEST_F(RunListingsFake, FoldersAskedForOutOfOrderAreFoundUnderEveryTop) {
    // The folder x repeats the name b one level down, and ab begins with the letters of a. A
    // lookup by last name or by plain text prefix would mix them up.
    fs.addFolder("/r/x");
    fs.addFolder("/r/x/b");
    fs.addFile("/r/x/b/h", 50);
    fs.addFolder("/r/ab");
    fs.addFile("/r/ab/i", 300);
    RunListings listings(fs);
    EXPECT_EQ(listings.takeSize("/r/a/"), 8u);
    EXPECT_EQ(listings.takeSize("/r/x/"), 50u);
    EXPECT_EQ(listings.takeSize("/r/ab/"), 300u);
    // Same names under different tops, a name that is a prefix of another, and jumps back.
    EXPECT_EQ(listings.takeSize("/r/x/b/"), 50u);
    EXPECT_EQ(listings.takeSize("/r/a/b/"), 8u);
    EXPECT_EQ(listings.takeEntries("/r/x/b/")->front().name, "h");
    EXPECT_EQ(listings.takeSize("/r/a/b/c/"), 7u);
    EXPECT_EQ(listings.takeEntries("/r/ab/")->front().name, "i");
    EXPECT_EQ(listings.takeEntries("/r/a/b/")->front().name, "c");
    EXPECT_EQ(listings.takeEntries("/r/a/b/c/")->front().name, "f");
    for (const char* folder : {"/r/a/", "/r/a/b/", "/r/a/b/c/", "/r/x/", "/r/x/b/", "/r/ab/"})
        EXPECT_EQ(fs.readFolderCalls(folder), 1) << folder;
    // A folder never totalled, and one whose size was handed out, are read afresh.
    EXPECT_EQ(listings.takeSize("/r/a/b/"), 8u);
    EXPECT_EQ(fs.readFolderCalls("/r/a/b/"), 2);
    // Here /r/ itself was never sized, only its subfolders. Its three entries are a, x and ab.
    EXPECT_EQ(listings.takeEntries("/r/")->size(), 3u);
}

TEST_F(RunListingsFake, BeyondTheBudgetFoldersAreListedAgain) {
    // A budget of 0 keeps nothing. The total is still right, but the entries of b then cost a
    // second read.
    RunListings listings(fs, 0);
    EXPECT_EQ(listings.takeSize("/r/a/"), 8u);
    ASSERT_TRUE(listings.takeEntries("/r/a/b/"));
    EXPECT_EQ(fs.readFolderCalls("/r/a/b/"), 2);
}

// The fields a page shows, one line an entry.
std::vector<std::string> described(const FolderEntries& entries) {
    // Text lines let a failed comparison print the entry that differs. Fields not named here are
    // not compared.
    std::vector<std::string> lines;
    for (const Entry& e : entries)
        lines.push_back(e.name + " kind " + std::to_string(static_cast<int>(e.kind)) +
                        (e.isLink ? " link" : "") + " size " + std::to_string(e.size) +
                        " created " + std::to_string(e.created));
    return lines;
}

TEST(RunListings, AFolderChangedSinceTheScanIsReadAgainInFull) {
    // Each change happens between the scan and the request. Some keep the number of entries and
    // some even keep all the names, so neither a count nor a list of names is enough to notice
    // every change.
    const struct {
        const char* what;
        void (*change)(const testing::TempDir&);
    } cases[] = {
        {"unchanged", [](const testing::TempDir&) {}},
        {"entry added", [](const testing::TempDir& d) { d.writeFile("a/new.txt", "12345678"); }},
        {"entry removed", [](const testing::TempDir& d) { std::filesystem::remove(d / "a/two"); }},
        {"entry renamed",
         [](const testing::TempDir& d) { std::filesystem::rename(d / "a/one", d / "a/uno"); }},
        {"renamed over another",
         [](const testing::TempDir& d) { std::filesystem::rename(d / "a/one", d / "a/two"); }},
        {"file replaced by a folder",
         [](const testing::TempDir& d) {
             // The name two stays and only its kind changes.
             std::filesystem::remove(d / "a/two");
             d.makeFolder("a/two");
         }},
        {"folder replaced by a link",
         [](const testing::TempDir& d) {
             // The name sub stays too, but it is now a link.
             std::filesystem::remove_all(d / "a/sub");
             std::filesystem::create_directory_symlink(d.path(), d / "a/sub");
         }},
    };
    for (const auto& c : cases) {
        testing::TempDir dir;
        dir.makeFolder("a/sub");
        dir.writeFile("a/one", std::string(100, 'x'));
        dir.writeFile("a/two", std::string(20, 'x'));
        dir.writeFile("a/sub/three", "3");
        PosixFileSystem fs;
        RunListings listings(fs);
        listings.scanTree(dir / "a/", 2);
        // Shows that the scan did keep something. With an empty store the comparison below would
        // pass on a plain new read.
        EXPECT_GT(listings.storeBytes(), 0u) << c.what;
        c.change(dir);
        auto entries = listings.takeEntries(dir / "a/");
        // A direct read of the changed folder is the yardstick, so no expected list has to be
        // written for each case.
        auto fresh = fs.readFolder(dir / "a/");
        ASSERT_TRUE(entries) << c.what;
        ASSERT_TRUE(fresh) << c.what;
        EXPECT_EQ(described(*entries), described(*fresh)) << c.what;
    }
}

TEST_F(RunListingsFake, UnchangedFoldersAreNotReadAgainChangedOnesAre) {
    RunListings listings(fs);
    listings.scanTree("/r/", 2);
    // Adds to b alone. The entry list of a still holds just b, so the kept copy of a remains
    // usable while b has to be read again.
    fs.addFile("/r/a/b/new", 9);
    EXPECT_EQ(listings.takeEntries("/r/a/")->size(), 1u);
    EXPECT_EQ(listings.takeEntries("/r/a/b/")->size(), 3u);
    EXPECT_EQ(fs.readFolderCalls("/r/a/"), 1);
    EXPECT_EQ(fs.readFolderCalls("/r/a/b/"), 2);
    // A second page of the same folder (a page built on its own) reads it afresh.
    EXPECT_EQ(listings.takeEntries("/r/a/")->size(), 1u);
    EXPECT_EQ(fs.readFolderCalls("/r/a/"), 2);
}

TEST_F(RunListingsFake, AFolderThatCannotBeReadInsideIsPermissionDenied) {
    // The unreadable folder lies two levels below the one asked for. The failure must come up as
    // the result, not as a total of only the readable byte in g.
    fs.node("/r/a/b/c").denied = true;
    RunListings listings(fs);
    auto size = listings.takeSize("/r/a/");
    ASSERT_FALSE(size);
    EXPECT_EQ(size.error().kind, FailureKind::PermissionDenied);
}

} // namespace
} // namespace brevlane
