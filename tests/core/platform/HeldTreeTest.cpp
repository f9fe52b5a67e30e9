#include "TempDir.h"
#include "core/platform/PosixFileSystem.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace brevlane {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;

// A path to a held tree that comes to name another folder.
struct PathMoved {
    const char* name;
    const char* held;     // the path held, below the scratch folder
    const char* followed; // where the held folder is afterwards
    std::function<void(const TempDir& dir)> make;
    std::function<void(const TempDir& dir)> move;
};

const PathMoved pathMoves[] = {
    {"link_swapped", "current/", "rel1/",
     [](const TempDir& dir) {
         dir.makeFolder("rel1/sub");
         dir.makeFolder("other/sub");
         fs::create_directory_symlink("rel1", dir / "current");
     },
     [](const TempDir& dir) {
         fs::create_directory_symlink("other", dir / "current.new");
         fs::rename(dir / "current.new", dir / "current");
     }},
    {"parent_renamed_and_a_link_in_its_place", "p/tree/", "p-old/tree/",
     [](const TempDir& dir) {
         dir.makeFolder("p/tree/sub");
         dir.makeFolder("other/tree/sub");
     },
     [](const TempDir& dir) {
         fs::rename(dir / "p", dir / "p-old");
         fs::create_directory_symlink("other", dir / "p");
     }},
};

void PrintTo(const PathMoved& moved, std::ostream* out) {
    *out << moved.name;
}

class HeldTreeTest : public ::testing::TestWithParam<PathMoved> {};

TEST_P(HeldTreeTest, LaterPassesStartFromTheFolderHeldNotFromItsPath) {
    const PathMoved& moved = GetParam();
    TempDir dir;
    moved.make(dir);
    PosixFileSystem files;
    ASSERT_TRUE(files.holdTree(dir / moved.held).has_value());
    moved.move(dir);

    const std::string root = dir / moved.held;
    files.enterTree(root);
    ASSERT_TRUE(files.replaceFile(root + "sub/", "index.html", "sub page", ReplaceMode::Replace));
    ASSERT_TRUE(files.replaceFile(root, "index.html", "top page", ReplaceMode::Replace));
    auto held = files.openFolder(root + "sub/");
    files.leaveTree();

    EXPECT_EQ(readFile(dir / (moved.followed + std::string("index.html"))), "top page");
    EXPECT_EQ(readFile(dir / (moved.followed + std::string("sub/index.html"))), "sub page");
    EXPECT_FALSE(fs::exists(dir / "other/index.html"));
    EXPECT_FALSE(fs::exists(dir / "other/sub/index.html"));
    EXPECT_FALSE(fs::exists(dir / "other/tree/index.html"));
    // The descriptor handed out for the system names the folder held, too.
    ASSERT_TRUE(held.has_value());
    struct stat byDescriptor {};
    struct stat byPath {};
    ASSERT_EQ(::fstat(held->get(), &byDescriptor), 0);
    ASSERT_EQ(::stat((dir / (moved.followed + std::string("sub/"))).c_str(), &byPath), 0);
    EXPECT_EQ(byDescriptor.st_ino, byPath.st_ino);
}

INSTANTIATE_TEST_SUITE_P(Moves, HeldTreeTest, ::testing::ValuesIn(pathMoves),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(HeldTree, WithoutAHoldEachPassLooksThePathUpAgain) {
    // As a single run does: its start folder is whatever the path names when it starts.
    TempDir dir;
    pathMoves[0].make(dir);
    PosixFileSystem files;
    pathMoves[0].move(dir);
    files.enterTree(dir / "current/");
    ASSERT_TRUE(files.replaceFile(dir / "current/", "index.html", "x", ReplaceMode::Replace));
    files.leaveTree();
    EXPECT_TRUE(fs::exists(dir / "other/index.html"));
}

} // namespace
} // namespace brevlane
