/*
 * Runs the scan over in-memory trees and checks the totals, the failures and the number of reads
 * it reports. A scan gives back a flat list of folders, in which a folder names its parent by
 * index; pathsOf turns that list into paths, and outcome turns a whole scan into a map from path
 * to size or failure. Since maps compare by path, runs with different numbers of jobs can be held
 * against one expected result. Sizes are those of whole subtrees, so a failure deep down also
 * shows at the folders above it.
 */
#include "core/tree/TreeScan.h"

#include "FakeFileSystem.h"

#include <gtest/gtest.h>
#include <map>
#include <mutex>

namespace brevlane {
namespace {

using testing::FakeFileSystem;

// The path of each folder the scan found, in its order.
std::vector<std::string> pathsOf(const std::vector<TreeScan::Folder>& folders) {
    // One pass is enough because a parent stands before its children: its path is already in
    // `paths` when a child needs it. For the parent "/r/" and the name "d7" this gives "/r/d7/".
    std::vector<std::string> paths;
    for (const auto& folder : folders) {
        if (folder.parent == TreeScan::noParent) {
            paths.push_back(folder.name);
            continue;
        }
        // The check lets the test go on, so the `at` below is what stops a parent index that is
        // out of range: it throws.
        EXPECT_LT(folder.parent, paths.size()) << "a folder before its parent";
        paths.push_back(paths.at(folder.parent) + folder.name + "/");
    }
    return paths;
}

// Each folder's size or the path of its failure, by folder.
std::map<std::string, std::string> outcome(FileSystem& fs, const std::string& root, unsigned jobs) {
    std::map<std::string, std::string> sizes;
    const auto scan = TreeScan::run(fs, root, {.jobs = jobs});
    const auto paths = pathsOf(scan.folders);
    for (std::size_t i = 0; i < scan.folders.size(); ++i) {
        const auto size = scan.sizeOf(i);
        // A failed size carries the path where reading failed, which may lie far below the folder
        // itself.
        sizes[paths[i]] = size ? std::to_string(*size) : "failed at " + size.error().path;
    }
    return sizes;
}

TEST(TreeScan, TotalsEveryFolderAndReadsEachOnce) {
    FakeFileSystem fs;
    fs.addFolder("/r");
    for (int i = 0; i < 30; ++i) {
        const std::string folder = "/r/d" + std::to_string(i);
        fs.addFolder(folder);
        fs.addFolder(folder + "/inner");
        fs.addFile(folder + "/inner/f", static_cast<std::uint64_t>(i));
        fs.addFile(folder + "/g", 100);
    }
    fs.addFile("/r/top", 5);
    for (const unsigned jobs : {1u, 4u}) {
        // A fresh copy for each number of jobs, so the read counts of the first round don't add to
        // those of the second.
        FakeFileSystem tree = fs;
        std::mutex mutex;
        std::map<std::string, int> reads;
        std::map<std::uint32_t, std::string> readAs;
        const auto scan =
            TreeScan::run(tree, "/r/",
                          {.jobs = jobs,
                           .onFinished = [&](const TreeScan::Finished& folder) -> std::uint64_t {
                               // The calls share both maps, so the lock keeps them whole when
                               // workers finish folders at the same time.
                               const std::lock_guard lock(mutex);
                               ++reads[folder.path];
                               readAs[folder.folder] = folder.path;
                               return 0;
                           }});
        const auto& folders = scan.folders;
        // The start folder, 30 folders in it and one "inner" in each of those: 1 + 30 + 30.
        ASSERT_EQ(folders.size(), 61u);
        const auto paths = pathsOf(folders);
        EXPECT_EQ(paths.front(), "/r/");
        std::map<std::string, std::uint64_t> sizes;
        for (std::size_t i = 0; i < folders.size(); ++i) {
            const std::string& path = paths[i];
            ASSERT_TRUE(scan.sizeOf(i)) << path;
            sizes[path] = *scan.sizeOf(i);
            EXPECT_EQ(tree.readFolderCalls(path), 1) << path;
            EXPECT_EQ(reads[path], 1) << path;
            // The index told to the callback must be the folder's place in the finished list,
            // whatever order the workers finish in.
            EXPECT_EQ(readAs[static_cast<std::uint32_t>(i)], path);
        }
        // 5 for "top", 3000 for the "g" files and 0 + 1 + ... + 29 = 435 for the "f" files: 3440.
        EXPECT_EQ(sizes["/r/"], 5u + 30u * 100u + 29u * 30u / 2u);
        EXPECT_EQ(sizes["/r/d7/"], 107u);
        EXPECT_EQ(sizes["/r/d7/inner/"], 7u);
    }
}

TEST(TreeScan, AFailureBelowIsTheFirstADepthFirstCountMeets) {
    FakeFileSystem fs;
    fs.addFolder("/r");
    fs.addFolder("/r/a");
    fs.addFolder("/r/a/deep");
    fs.addFolder("/r/a/deep/locked");
    fs.node("/r/a/deep/locked").denied = true;
    fs.addFile("/r/a/z-unreadable", 1);
    fs.node("/r/a/z-unreadable").denied = true;
    fs.addFile("/r/b-unreadable", 1);
    fs.node("/r/b-unreadable").denied = true;
    fs.addFolder("/r/c");
    fs.addFile("/r/c/fine", 3);
    fs.addFolder("/r/d");
    fs.node("/r/d").denied = true;

    const std::map<std::string, std::string> expected{
        // In listing order "/r/" holds a, b-unreadable, c, d: a's own failure comes first.
        {"/r/", "failed at /r/a/deep/locked/"},
        {"/r/a/", "failed at /r/a/deep/locked/"},
        {"/r/a/deep/", "failed at /r/a/deep/locked/"},
        {"/r/a/deep/locked/", "failed at /r/a/deep/locked/"},
        {"/r/c/", "3"},
        {"/r/d/", "failed at /r/d/"},
    };
    // The expected failure must not depend on which worker meets a locked entry first.
    for (const unsigned jobs : {1u, 2u, 4u, 8u})
        EXPECT_EQ(outcome(fs, "/r/", jobs), expected) << jobs << " jobs";

    // Without the locked folder, the unreadable file of a comes next in that order.
    fs.node("/r/a/deep/locked").denied = false;
    EXPECT_EQ(outcome(fs, "/r/", 4).at("/r/"), "failed at /r/a/z-unreadable");
    fs.node("/r/a/z-unreadable").denied = false;
    EXPECT_EQ(outcome(fs, "/r/", 4).at("/r/"), "failed at /r/b-unreadable");
    fs.node("/r/b-unreadable").denied = false;
    EXPECT_EQ(outcome(fs, "/r/", 4).at("/r/"), "failed at /r/d/");
}

TEST(TreeScan, AStartFolderThatCannotBeReadIsItsOwnFailure) {
    FakeFileSystem fs;
    const auto scan = TreeScan::run(fs, "/missing/", {.jobs = 3});
    ASSERT_EQ(scan.folders.size(), 1u);
    // A start folder that cannot be read still has an entry, so its failure is asked for like that
    // of other folders.
    ASSERT_FALSE(scan.sizeOf(0));
    EXPECT_EQ(scan.sizeOf(0).error().kind, FailureKind::PathNotFound);
}

} // namespace
} // namespace brevlane
