/*
 * Checks the totals FolderSizes gives for the folders of a tree, first on disk with links, then on
 * a fake file system that counts folder reads and can deny them. Where several folders are asked
 * for, the parent comes before its subfolders.
 */
#include "generate/FolderSizes.h"

#include "FakeFileSystem.h"
#include "TempDir.h"
#include "platform/PosixFileSystem.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace brevlane {
namespace {

using testing::FakeFileSystem;

TEST(FolderSizes, CountsRegularFilesAtAnyDepthAndFollowsNoLink) {
    testing::TempDir dir;
    dir.makeFolder("a/b/c");
    dir.writeFile("a/one", std::string(100, 'x'));
    dir.writeFile("a/b/two", std::string(20, 'x'));
    dir.writeFile("a/b/c/three", std::string(3, 'x'));
    dir.writeFile("outside", std::string(5000, 'x'));
    // Following this link would lead back to the top and bring in the 5000 bytes of outside.
    std::filesystem::create_directory_symlink(dir.path(), dir / "a/b/up"); // a cycle
    std::filesystem::create_symlink(dir / "outside", dir / "a/link");
    PosixFileSystem fs;
    FolderSizes sizes(fs);
    // 100 + 20 + 3: neither link adds anything.
    EXPECT_EQ(sizes.take(dir / "a/"), 123u);
    EXPECT_EQ(sizes.take(dir / "a/b/"), 23u);
    EXPECT_EQ(sizes.take(dir / "a/b/c/"), 3u);
}

TEST(FolderSizes, ReadsEachFolderOnceForAWholeTree) {
    FakeFileSystem fs;
    fs.addFolder("/r");
    fs.addFolder("/r/a");
    fs.addFolder("/r/a/b");
    fs.addFolder("/r/a/b/c");
    fs.addFile("/r/a/b/c/f", 7);
    FolderSizes sizes(fs);
    EXPECT_EQ(sizes.take("/r/a/"), 7u);
    // Answered from what the first take read, as the counts of 1 below show.
    EXPECT_EQ(sizes.take("/r/a/b/"), 7u);
    EXPECT_EQ(sizes.take("/r/a/b/c/"), 7u);
    EXPECT_EQ(fs.readFolderCalls("/r/a/b/c/"), 1);
    EXPECT_EQ(fs.readFolderCalls("/r/a/b/"), 1);
}

TEST(FolderSizes, AFolderThatCannotBeReadInsideIsPermissionDenied) {
    FakeFileSystem fs;
    fs.addFolder("/r");
    fs.addFolder("/r/a");
    fs.addFolder("/r/a/secret");
    // The denied folder lies inside the one asked for: its failure must fail the total, not leave
    // a smaller one.
    fs.node("/r/a/secret").denied = true;
    FolderSizes sizes(fs);
    auto size = sizes.take("/r/a/");
    ASSERT_FALSE(size);
    EXPECT_EQ(size.error().kind, FailureKind::PermissionDenied);
}

} // namespace
} // namespace brevlane
