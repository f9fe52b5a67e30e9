#include "TempDir.h"
#include "platform/PosixFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brevlane {
namespace {

using testing::readFile;
using testing::TempDir;

int openDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

TEST(TreeConfinement, AFolderSwappedForALinkAfterItsListingIsNotFoundAndNothingLeavesTheTree) {
    TempDir dir;
    dir.makeFolder("tree/a/b");
    dir.makeFolder("outside/secret");
    PosixFileSystem fs;
    fs.enterTree(dir / "tree/");
    ASSERT_EQ(*fs.listSubfolders(dir / "tree/a/"), std::vector<std::string>{"b"});

    // Between the listing and the visit, b becomes a link to a folder outside the tree.
    std::filesystem::rename(dir / "tree/a/b", dir / "tree/a/b-moved");
    std::filesystem::create_directory_symlink(dir / "outside", dir / "tree/a/b");

    for (const auto& failure :
         {fs.readFolder(dir / "tree/a/b/").error(), fs.listSubfolders(dir / "tree/a/b/").error(),
          fs.readFolder(dir / "tree/a/b/secret/").error(),
          fs.replaceFile(dir / "tree/a/b/", "index.html", "x", ReplaceMode::KeepIfSame).error()}) {
        EXPECT_EQ(failure.kind, FailureKind::PathNotFound);
        EXPECT_EQ(failure.error, ELOOP);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "outside/index.html"));

    // The same holds for a folder reached before the swap and dropped since: a new lookup
    // starts from the nearest folder still open.
    fs.leaveTree();
    fs.enterTree(dir / "tree/");
    EXPECT_EQ(fs.readFolder(dir / "tree/a/b/").error().kind, FailureKind::PathNotFound);
    // The start folder itself is the user's choice and may be reached through a link.
    fs.leaveTree();
    fs.enterTree(dir / "tree/a/b/");
    EXPECT_TRUE(fs.readFolder(dir / "tree/a/b/"));
}

TEST(TreeConfinement, OutsideATreeFoldersResolveAsTheSystemDoes) {
    TempDir dir;
    dir.makeFolder("real");
    std::filesystem::create_directory_symlink(dir / "real", dir / "link");
    PosixFileSystem fs;
    ASSERT_TRUE(fs.replaceFile(dir / "link/", "page.html", "x", ReplaceMode::Replace));
    EXPECT_EQ(readFile(dir / "real/page.html"), "x");
}

// Makes `count` nested folders named `name` below `top` without whole paths; returns an open
// descriptor of the deepest.
int makeChain(const std::string& top, const std::string& name, int count) {
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < count && fd >= 0; ++i) {
        ::mkdirat(fd, name.c_str(), 0755);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    return fd;
}

TEST(TreeConfinement, PathsBeyondPathMaxWorkWithinTheDescriptorLimit) {
    TempDir dir;
    const std::string name(248, 'n');
    const int deepest = makeChain(dir.path(), name, 17);
    ASSERT_GE(deepest, 0);
    for (int i = 0; i < 80; ++i)
        ASSERT_EQ(::mkdirat(deepest, ("f" + std::to_string(i)).c_str(), 0755), 0);
    ::close(deepest);
    std::string deep = dir.path();
    for (int i = 0; i < 17; ++i)
        deep += name + "/";
    ASSERT_GT(deep.size(), static_cast<std::size_t>(PATH_MAX));

    PosixFileSystem fs;
    fs.enterTree(dir.path());
    const int before = openDescriptors();
    auto subfolders = fs.listSubfolders(deep);
    ASSERT_TRUE(subfolders) << subfolders.error().reason();
    ASSERT_EQ(subfolders->size(), 80u);
    for (const std::string& sub : *subfolders) {
        ASSERT_TRUE(fs.replaceFile(deep + sub + "/", "index.html", sub, ReplaceMode::KeepIfSame))
            << sub;
        ASSERT_TRUE(fs.readFolder(deep + sub + "/"));
        EXPECT_LE(fs.keptFolderCount(), PosixFileSystem::keptFolderLimit);
    }
    // A dropped ancestor is reached again from the nearest folder still open.
    ASSERT_TRUE(fs.replaceFile(deep, "index.html", "top", ReplaceMode::KeepIfSame));
    EXPECT_LE(openDescriptors() - before, static_cast<int>(PosixFileSystem::keptFolderLimit));
    fs.leaveTree();
    EXPECT_EQ(openDescriptors(), before - 1); // every folder closed, the start folder too

    const int check = makeChain(dir.path(), name, 17);
    ASSERT_GE(check, 0);
    const int page = ::openat(check, "f79/index.html", O_RDONLY);
    EXPECT_GE(page, 0);
    char text[8] = {};
    EXPECT_EQ(::read(page, text, sizeof text), 3);
    EXPECT_EQ(std::string(text), "f79");
    ::close(page);
    ::close(check);
}

TEST(TreeConfinement, AFifoAtThePageNameIsReplacedWithoutWaitingForAWriter) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "index.html").c_str(), 0644), 0);
    PosixFileSystem fs;
    fs.enterTree(dir.path());
    // The same-page check must not open the FIFO for a blocking read: this would hang.
    ASSERT_TRUE(fs.replaceFile(dir.path(), "index.html", "", ReplaceMode::KeepIfSame));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "index.html"));
    EXPECT_EQ(readFile(dir / "index.html"), "");
}

TEST(TreeConfinement, TemporaryFilesAreNeverListedAndStaleOnesGo) {
    TempDir dir;
    // A process id that cannot exist (above the kernel's limit), and this live process.
    const std::string stale = ".brevlane-99999999-1.tmp";
    const std::string live = ".brevlane-" + std::to_string(::getpid()) + "-7.tmp";
    for (const std::string& name : {stale, live, std::string(".brevlane-1-x.tmp"),
                                    std::string("a.txt"), std::string(".brevlane--1.tmp")})
        dir.writeFile(name, "x");
    PosixFileSystem fs;

    std::vector<std::string> listed;
    fs.enterTree(dir.path());
    const auto entries = fs.readFolder(dir.path());
    ASSERT_TRUE(entries);
    for (const Entry& entry : *entries)
        listed.push_back(entry.name);
    fs.leaveTree();
    EXPECT_EQ(listed, (std::vector<std::string>{".brevlane--1.tmp", ".brevlane-1-x.tmp", "a.txt"}));
    EXPECT_FALSE(std::filesystem::exists(dir / stale));
    EXPECT_TRUE(std::filesystem::exists(dir / live));

    // Outside a run nothing is removed, but still nothing is listed.
    dir.writeFile(stale, "x");
    EXPECT_EQ(fs.readFolder(dir.path())->size(), 3u);
    EXPECT_TRUE(std::filesystem::exists(dir / stale));
}

} // namespace
} // namespace brevlane
