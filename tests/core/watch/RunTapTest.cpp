#include "CountingWatcher.h"
#include "FakeFileSystem.h"
#include "FixedClock.h"
#include "RecordingRunView.h"
#include "core/run/Run.h"
#include "core/watch/WatchSession.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace brevlane {
namespace {

using testing::RecordingRunView;
using testing::RecordingTimer;

class QuietView final : public WatchView {
public:
    void pageUpdated(const std::string&) override {}
    void pageFailed(const std::string& path, const Failure&) override { failed.push_back(path); }
    void folderUnwatched(const std::string& folder, int) override { failed.push_back(folder); }
    void ignoreFileFailed(const Failure& failure) override { failed.push_back(failure.path); }
    std::vector<std::string> failed;
};

// What watching knows of each folder, by path.
struct Known {
    bool listed;
    std::uint64_t ownBytes;
    std::uint64_t subtreeBytes;
    std::size_t children;
    bool hasIgnoreFile;
    friend bool operator==(const Known&, const Known&) = default;
};

std::map<std::string, Known> knownOf(const WatchTree& tree) {
    std::map<std::string, Known> known;
    std::vector<const WatchedFolder*> pending{&tree.root()};
    while (!pending.empty()) {
        const WatchedFolder* folder = pending.back();
        pending.pop_back();
        known[tree.pathOf(*folder)] = {folder->listed, folder->ownBytes, folder->subtreeBytes,
                                       folder->children.size(), folder->ignore != nullptr};
        for (const auto& [name, child] : folder->children)
            pending.push_back(child.get());
    }
    return known;
}

// A file system that tells of no folder it opens (the fake) makes the tap open each folder
// itself: watching then knows, from the run's reading alone, what it knows when it reads the
// tree itself, and every folder is watched.
TEST(RunTap, OnAFileSystemThatTellsOfNoOpenedFolderTheRunsReadingIsTheTree) {
    testing::FakeFileSystem disk;
    for (const char* folder : {"/r", "/r/a", "/r/a/b", "/r/a/b/c", "/r/a/hidden", "/r/y"})
        disk.addFolder(folder);
    disk.addFile("/r/top.txt", 5);
    disk.addFile("/r/a/one.txt", 7);
    disk.addFile("/r/a/b/c/deep.txt", 11);
    disk.addFile("/r/a/hidden/secret.txt", 13);
    disk.addFile("/r/y/other.txt", 17);
    disk.addFile("/r/a/.brevlaneignore", 0);
    disk.node("/r/a/.brevlaneignore").content = "hidden/\n";
    disk.node("/r/a/.brevlaneignore").size = 8;
    ASSERT_FALSE(disk.observeListings(nullptr));

    testing::FixedClock clock(LocalDateTime{2026, 12, 16, 1, 0, 0});
    PageSettings page;
    RunSettings run;
    testing::CountingWatcher watcher;
    QuietView view;
    WatchSession session(disk, watcher, clock, view, page, run, "/r/");
    {
        std::vector<std::string> events;
        RecordingRunView runView(events, "/r/");
        RecordingTimer timer(events);
        RunReport report;
        RunDriver driver({disk, clock, runView, runView, timer, page, run, report});
        driver.setOptions({.observer = &session.runObserver()});
        ASSERT_EQ(driver.CreateFiles(), RunOutcome::Done) << ::testing::PrintToString(events);
    }
    std::map<std::string, int> readByRun;
    for (const char* folder : {"/r", "/r/a", "/r/a/b", "/r/a/b/c", "/r/y"})
        readByRun[folder] = disk.readFolderCalls(folder);
    auto adopted = session.adoptRun();
    ASSERT_TRUE(adopted.has_value());
    EXPECT_EQ(*adopted, RunOutcome::Done);
    // Nothing the run read is listed again.
    for (const auto& [folder, calls] : readByRun)
        EXPECT_EQ(disk.readFolderCalls(folder), calls) << folder;

    testing::CountingWatcher ownWatcher;
    QuietView ownView;
    WatchSession own(disk, ownWatcher, clock, ownView, page, run, "/r/");
    ASSERT_TRUE(own.start({}).has_value());

    const std::map<std::string, Known> known = knownOf(session.tree());
    EXPECT_EQ(known, knownOf(own.tree()));
    EXPECT_EQ(known.size(), 5u); // the ignored folder is not in the tree
    EXPECT_TRUE(known.at("/r/a/").hasIgnoreFile);
    // The files and the pages the run wrote, not the ignored folder's file nor the ignore file.
    std::uint64_t bytes = 5 + 7 + 11 + 17;
    for (const auto& [folder, what] : known)
        bytes += disk.node(folder + "index.html").size;
    EXPECT_EQ(known.at("/r/").subtreeBytes, bytes);
    for (const auto& [folder, what] : known)
        EXPECT_TRUE(watcher.byFolder.contains(folder)) << folder << " is not watched";
    EXPECT_EQ(watcher.byFolder.size(), known.size());
    EXPECT_EQ(view.failed, std::vector<std::string>{});
}

} // namespace
} // namespace brevlane
