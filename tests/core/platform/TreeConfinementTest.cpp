#include "TempDir.h"
#include "core/platform/PosixFileSystem.h"
#include "core/platform/TemporaryName.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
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

TEST(TreeConfinement, TemporaryFilesAreNeverListedAndOnlyUnheldOnesOfOurPatternGo) {
    TempDir dir;
    const std::string stale = temporaryName(0x0123456789abcdefu, 1);
    const std::string live = temporaryName(0x0123456789abcdefu, 2);
    // Names of the old pattern, or near ours, are anybody's: listed, never removed.
    const std::vector<std::string> others = {".brevlane-4000000-7.tmp", ".brevlane-99999999-1.tmp",
                                             ".brevlane-0123456789ABCDEF0000000000000001.tmp",
                                             ".brevlane-0123456789abcdef000000000000001.tmp",
                                             "a.txt"};
    for (const std::string& name : others)
        dir.writeFile(name, "x");
    dir.writeFile(stale, "x");
    dir.writeFile(live, "x");
    // A writer in some other process holds its file's lock until it is renamed.
    const FileDescriptor held(::open((dir / live).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(held.valid());
    ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);
    // A folder of our pattern is not a file of ours.
    const std::string folderLike = temporaryName(1, 1);
    dir.makeFolder(folderLike);
    PosixFileSystem fs;

    std::vector<std::string> listed;
    fs.enterTree(dir.path());
    const auto entries = fs.readFolder(dir.path());
    ASSERT_TRUE(entries);
    for (const Entry& entry : *entries)
        listed.push_back(entry.name);
    fs.leaveTree();
    std::vector<std::string> expected = others;
    std::ranges::sort(expected);
    std::ranges::sort(listed);
    EXPECT_EQ(listed, expected);
    EXPECT_FALSE(std::filesystem::exists(dir / stale));
    EXPECT_TRUE(std::filesystem::exists(dir / live));
    EXPECT_TRUE(std::filesystem::is_directory(dir / folderLike));
    for (const std::string& name : others)
        EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;

    // Outside a run nothing is removed, but still nothing is listed.
    dir.writeFile(stale, "x");
    EXPECT_EQ(fs.readFolder(dir.path())->size(), others.size());
    EXPECT_TRUE(std::filesystem::exists(dir / stale));
}

// Where a close may report a failed write, the writing descriptor is closed before the rename
// and a copy keeps the lock; elsewhere the writing descriptor keeps it.
TEST(TreeConfinement, AFileWrittenBesideItsPageStaysLockedUntilItsRename) {
    for (const bool closeReports : {false, true}) {
    SCOPED_TRACE(closeReports ? "close reports" : "close is silent");
    TempDir dir;
    dir.writeFile("index.html", "old");
    PosixFileSystem fs;
    if (closeReports) fs.closeAlwaysReports();
    const int before = openDescriptors();
    auto pending = static_cast<FileSystem&>(fs).writeBeside(dir.path(), "index.html", "new page");
    ASSERT_TRUE(pending) << pending.error().detail;
    // Whatever descriptor keeps the lock, a waiting file holds at most its folder's and one.
    EXPECT_LE(openDescriptors() - before, 2);
    std::string temporary;
    for (const auto& item : std::filesystem::directory_iterator(dir.path()))
        if (isTemporaryName(item.path().filename().string()))
            temporary = item.path().filename().string();
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(readFile(dir / temporary), "new page");
    EXPECT_EQ(readFile(dir / "index.html"), "old");

    // Another run's pass for stale files leaves it, and nobody else can lock it.
    PosixFileSystem other;
    other.enterTree(dir.path());
    ASSERT_TRUE(other.readFolder(dir.path()));
    other.leaveTree();
    ASSERT_TRUE(std::filesystem::exists(dir / temporary));
    const FileDescriptor probe(::open((dir / temporary).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(probe.valid());
    EXPECT_NE(::flock(probe.get(), LOCK_EX | LOCK_NB), 0);

    ASSERT_TRUE(fs.putInPlace(**pending));
    EXPECT_EQ(readFile(dir / "index.html"), "new page");
    EXPECT_FALSE(std::filesystem::exists(dir / temporary));
    pending->reset();
    EXPECT_EQ(openDescriptors(), before + 1); // the probe
    }
}

TEST(TreeConfinement, AWriteLeavesNoTemporaryFileAndNamesItsOwnAsItsOwn) {
    TempDir dir;
    PosixFileSystem fs;
    PosixFileSystem other;
    ASSERT_TRUE(fs.replaceFile(dir.path(), "index.html", "page", ReplaceMode::Replace));
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(dir.path()))
        names.push_back(item.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"index.html"});
    // A refused write (a folder in the way) leaves none either.
    dir.makeFolder("taken");
    EXPECT_FALSE(fs.replaceFiles({{dir.path(), "a.html", "a"}, {dir.path(), "taken", "b"}},
                                 ReplaceMode::Replace));
    EXPECT_FALSE(std::filesystem::exists(dir / "a.html"));
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator(dir.path()))
        ++count;
    EXPECT_EQ(count, 2u);

    // The temporary file of a write, as the kernel tells of it, is this object's own only.
    const FileDescriptor notices(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    ASSERT_TRUE(notices.valid());
    ASSERT_GE(::inotify_add_watch(notices.get(), dir.path().c_str(), IN_CREATE), 0);
    ASSERT_TRUE(fs.replaceFile(dir.path(), "index.html", "new page", ReplaceMode::Replace));
    alignas(inotify_event) char buffer[4096];
    const ssize_t got = ::read(notices.get(), buffer, sizeof buffer);
    ASSERT_GT(got, 0);
    inotify_event created;
    std::memcpy(&created, buffer, sizeof created);
    const std::string madeName(buffer + sizeof created);
    EXPECT_TRUE(isTemporaryName(madeName)) << madeName;
    EXPECT_TRUE(fs.isOwnTemporary(madeName)) << madeName;
    EXPECT_FALSE(other.isOwnTemporary(madeName)) << madeName;

    const std::string someName = temporaryName(42, 7);
    EXPECT_FALSE(fs.isOwnTemporary(someName));
    EXPECT_FALSE(fs.isOwnTemporary("index.html"));
    EXPECT_TRUE(isTemporaryName(someName));
    EXPECT_FALSE(isTemporaryName(".brevlane-4000000-7.tmp"));
    EXPECT_EQ(temporaryNameKey(someName), std::optional<std::uint64_t>(42));
}

} // namespace
} // namespace brevlane
