#include "core/platform/PosixFileSystem.h"

#include "TempDir.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brevlane {
namespace {

using testing::readFile;
using testing::TempDir;

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const Entry* find(const FolderEntries& entries, const std::string& name) {
    for (const Entry& entry : entries)
        if (entry.name == name) return &entry;
    return nullptr;
}

TEST(PosixFileSystem, ReadFolderGivesEveryEntryWithItsMetadataInListingOrder) {
    TempDir dir;
    dir.makeFolder("site/Docs");
    dir.writeFile("site/b.txt", "12345");
    dir.writeFile("site/.hidden", "");
    dir.writeFile("site/A.bin", std::string(3000, 'x'));
    dir.writeFile("site/\xff\xfe.txt", "xy");
    std::filesystem::create_directory_symlink(dir / "site/Docs", dir / "site/link-to-docs");
    std::filesystem::create_symlink(dir / "site/b.txt", dir / "site/link-to-b");
    std::filesystem::create_symlink(dir / "site/missing", dir / "site/dangling");

    PosixFileSystem fs;
    auto entries = fs.readFolder(dir / "site/");
    ASSERT_TRUE(entries) << entries.error().reason();
    std::vector<std::string> names;
    for (const Entry& entry : *entries)
        names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "A.bin", "b.txt", "dangling", "Docs",
                                               "link-to-b", "link-to-docs", "\xff\xfe.txt"}));

    const Entry* big = find(*entries, "A.bin");
    EXPECT_EQ(big->size, 3000u);
    EXPECT_TRUE(big->isRealFile());
    EXPECT_NEAR(static_cast<double>(big->created), static_cast<double>(std::time(nullptr)), 120.0);
    EXPECT_TRUE(find(*entries, "Docs")->isRealFolder());
    const Entry* folderLink = find(*entries, "link-to-docs");
    EXPECT_TRUE(folderLink->isFolder());
    EXPECT_FALSE(folderLink->isRealFolder());
    const Entry* fileLink = find(*entries, "link-to-b");
    EXPECT_EQ(fileLink->size, 5u); // the target's size
    EXPECT_FALSE(fileLink->isRealFile());
    EXPECT_EQ(find(*entries, "dangling")->kind, EntryKind::BrokenLink);
    EXPECT_EQ(find(*entries, "\xff\xfe.txt")->size, 2u);
}

// A link is described by what it names; one whose target cannot be read is a link without a
// size or times, and no failure: the link's own size is its text's length, its times its own.
TEST(PosixFileSystem, ALinkWhoseTargetCannotBeReadIsABrokenLink) {
    TempDir dir;
    dir.makeFolder("site/folder");
    dir.writeFile("site/t.txt", "12345");
    const struct {
        const char* name;
        const char* target;
        EntryKind kind;
        bool described;
    } cases[] = {
        {"to-file", "t.txt", EntryKind::File, true},
        {"to-folder", "folder", EntryKind::Folder, true},
        {"to-device", "/dev/null", EntryKind::Other, true},
        {"dangling", "/nonexistent", EntryKind::BrokenLink, false},
        {"to-dangling", "dangling", EntryKind::BrokenLink, false},
        {"loop", "loop", EntryKind::BrokenLink, false},
        {"through-a-file", "t.txt/x", EntryKind::BrokenLink, false},
    };
    for (const auto& c : cases)
        std::filesystem::create_symlink(c.target, dir / ("site/" + std::string(c.name)));
    // The link's own times lie far back, so that they cannot pass for the target's.
    const struct timespec old[2] = {{86400, 0}, {86400, 0}};
    for (const auto& c : cases)
        ::utimensat(AT_FDCWD, (dir / ("site/" + std::string(c.name))).c_str(), old,
                    AT_SYMLINK_NOFOLLOW);

    PosixFileSystem fs;
    const auto entries = fs.readFolder(dir / "site/");
    ASSERT_TRUE(entries) << entries.error().reason();
    for (const auto& c : cases) {
        const Entry* entry = find(*entries, c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_TRUE(entry->isLink) << c.name;
        EXPECT_EQ(entry->kind, c.kind) << c.name;
        EXPECT_EQ(entry->isDescribed(), c.described) << c.name;
        EXPECT_FALSE(entry->unreadable) << c.name;
        EXPECT_FALSE(entry->isRealFile() || entry->isRealFolder()) << c.name;
        if (c.described) {
            EXPECT_GT(entry->modified, 86400) << c.name;
        }
        EXPECT_EQ(listedTypeOf(*entry), ListedType::Link) << c.name;
        // One entry read alone is read the same way.
        const auto alone = fs.readEntry(dir / "site/", c.name);
        ASSERT_TRUE(alone && *alone) << c.name;
        EXPECT_EQ((*alone)->kind, c.kind) << c.name;
    }
    EXPECT_EQ(find(*entries, "to-file")->size, 5u);
}

TEST(PosixFileSystem, KeptFoldersListInFullEveryTime) {
    TempDir dir;
    dir.makeFolder("a/b");
    dir.writeFile("a/one", "1");
    dir.writeFile("a/b/two", "2");
    PosixFileSystem fs;
    fs.enterTree(dir.path());
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(fs.readFolder(dir / "a/")->size(), 2u) << pass;
        EXPECT_EQ(fs.listSubfolders(dir / "a/")->size(), 1u) << pass;
        // Reached from a/; from the second pass on it holds the page too.
        EXPECT_EQ(fs.readFolder(dir / "a/b/")->size(), pass == 0 ? 1u : 2u) << pass;
        ASSERT_TRUE(fs.replaceFile(dir / "a/b/", "page.html", "x", ReplaceMode::Replace));
    }
    fs.leaveTree();
    // Once the tree is left, a folder made anew under the same name is the one used.
    std::filesystem::remove_all(dir / "a/b");
    dir.makeFolder("a/b");
    ASSERT_TRUE(fs.replaceFile(dir / "a/b/", "page.html", "new", ReplaceMode::Replace));
    EXPECT_EQ(readFile(dir / "a/b/page.html"), "new");
}

TEST(PosixFileSystem, ListSubfoldersSkipsFilesAndLinks) {
    TempDir dir;
    dir.makeFolder("b");
    dir.makeFolder("A");
    dir.makeFolder(".git");
    dir.writeFile("file", "");
    std::filesystem::create_directory_symlink(dir / "b", dir / "loop");
    PosixFileSystem fs;
    auto names = fs.listSubfolders(dir.path());
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, (std::vector<std::string>{".git", "A", "b"}));
}

TEST(PosixFileSystem, MissingFolderIsPathNotFound) {
    TempDir dir;
    PosixFileSystem fs;
    EXPECT_EQ(fs.readFolder(dir / "gone/").error().kind, FailureKind::PathNotFound);
    EXPECT_EQ(fs.listSubfolders(dir / "gone/").error().kind, FailureKind::PathNotFound);
    EXPECT_EQ(fs.replaceFile(dir / "gone/", "index.html", "x", ReplaceMode::Replace).error().kind,
              FailureKind::PathNotFound);
}

TEST(PosixFileSystem, ReplaceFileReplacesKeepingPermissionsAndLeavesNoTemporaryFile) {
    TempDir dir;
    dir.writeFile("index.html", "old page");
    ::chmod((dir / "index.html").c_str(), 0640);
    PosixFileSystem fs;
    ASSERT_TRUE(fs.replaceFile(dir.path(), "index.html", "new page", ReplaceMode::Replace));
    ASSERT_TRUE(fs.replaceFile(dir.path(), "log.log", "a\r\nb", ReplaceMode::Sync));
    EXPECT_EQ(readFile(dir / "index.html"), "new page");
    EXPECT_EQ(readFile(dir / "log.log"), "a\r\nb");
    struct stat info {};
    ::stat((dir / "index.html").c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"index.html", "log.log"}));
}

TEST(PosixFileSystem, RootKeepsTheOwnerOfTheFileItReplaces) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
    TempDir dir;
    dir.writeFile("index.html", "old");
    ASSERT_EQ(::chown((dir / "index.html").c_str(), 65534, 65534), 0);
    ::chmod((dir / "index.html").c_str(), 0604);
    PosixFileSystem fs;
    ASSERT_TRUE(fs.replaceFile(dir.path(), "index.html", "new", ReplaceMode::Replace));
    struct stat info {};
    ::stat((dir / "index.html").c_str(), &info);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
}

bool writeWhole(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
}

// Runs `body` in a child process, as root of a user namespace that maps only the caller's own
// user and group when `confined`: there even root can give a file to no other owner. Returns
// the child's exit code, or -1 when the machine does not allow such a namespace.
int inChild(bool confined, const std::function<int()>& body) {
    const std::string self = std::to_string(::geteuid()), group = std::to_string(::getegid());
    const pid_t child = ::fork();
    if (child == 0) {
        if (confined &&
            (::unshare(CLONE_NEWUSER) != 0 || !writeWhole("/proc/self/setgroups", "deny") ||
             !writeWhole("/proc/self/uid_map", "0 " + self + " 1") ||
             !writeWhole("/proc/self/gid_map", "0 " + group + " 1")))
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 100) return -1;
    return WEXITSTATUS(status);
}

// The set-ID bits of a replaced file name its owner's rights: they go to the new file only
// with that owner.
TEST(PosixFileSystem, SetIdBitsAreKeptOnlyWithTheOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
    const struct {
        const char* name;
        bool confined;
        uid_t owner;
        mode_t mode;
    } cases[] = {
        {"owner kept", false, 65534, 06766},
        {"owner not kept", true, 0, 0766},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.writeFile("index.html", "old");
        ASSERT_EQ(::chown((dir / "index.html").c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod((dir / "index.html").c_str(), 06766), 0);
        const int code = inChild(c.confined, [&] {
            PosixFileSystem fs;
            return fs.replaceFile(dir.path(), "index.html", "new", ReplaceMode::Replace) ? 0 : 1;
        });
        if (code < 0) GTEST_SKIP() << "no user namespace here";
        ASSERT_EQ(code, 0);
        struct stat info {};
        ASSERT_EQ(::stat((dir / "index.html").c_str(), &info), 0);
        EXPECT_EQ(readFile(dir / "index.html"), "new");
        EXPECT_EQ(info.st_uid, c.owner);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
    }
}

TEST(PosixFileSystem, ReplaceFileReplacesALinkInsteadOfWritingThroughIt) {
    TempDir dir;
    dir.writeFile("elsewhere.txt", "keep me");
    std::filesystem::create_symlink(dir / "elsewhere.txt", dir / "index.html");
    PosixFileSystem fs;
    ASSERT_TRUE(fs.replaceFile(dir.path(), "index.html", "page", ReplaceMode::Replace));
    EXPECT_EQ(readFile(dir / "elsewhere.txt"), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "index.html"));
    EXPECT_EQ(readFile(dir / "index.html"), "page");
}

TEST(PosixFileSystem, ReadOnlyFileIsRefusedEvenForRootAndStaysAsItWas) {
    TempDir dir;
    dir.writeFile("index.html", "protected");
    ::chmod((dir / "index.html").c_str(), 0444);
    PosixFileSystem fs;
    auto result = fs.replaceFile(dir.path(), "index.html", "new", ReplaceMode::Replace);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, FailureKind::PermissionDenied);
    EXPECT_EQ(result.error().path, dir / "index.html");
    EXPECT_EQ(readFile(dir / "index.html"), "protected");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"index.html"}));
}

struct stat statOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info;
}

TEST(PosixFileSystem, KeepIfSameLeavesAnIdenticalFileUntouched) {
    TempDir dir;
    dir.writeFile("index.html", "same text");
    const struct stat before = statOf(dir / "index.html");
    PosixFileSystem fs;
    ASSERT_TRUE(fs.replaceFile(dir.path(), "index.html", "same text", ReplaceMode::KeepIfSame));
    EXPECT_EQ(statOf(dir / "index.html").st_ino, before.st_ino);

    // The same size with other bytes, and another size, are written.
    ASSERT_TRUE(fs.replaceFile(dir.path(), "index.html", "SAME TEXT", ReplaceMode::KeepIfSame));
    EXPECT_NE(statOf(dir / "index.html").st_ino, before.st_ino);
    EXPECT_EQ(readFile(dir / "index.html"), "SAME TEXT");
    ASSERT_TRUE(fs.replaceFile(dir.path(), "index.html", "same", ReplaceMode::KeepIfSame));
    EXPECT_EQ(readFile(dir / "index.html"), "same");
}

TEST(PosixFileSystem, KeepIfSameStillRefusesAReadOnlyFile) {
    TempDir dir;
    dir.writeFile("index.html", "same text");
    ::chmod((dir / "index.html").c_str(), 0444);
    PosixFileSystem fs;
    auto result = fs.replaceFile(dir.path(), "index.html", "same text", ReplaceMode::KeepIfSame);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, FailureKind::PermissionDenied);
}

TEST(PosixFileSystem, LeavesThatAreNoFileNamesAreBadFileNames) {
    TempDir dir;
    PosixFileSystem fs;
    for (const std::string& leaf :
         {std::string(), std::string("."), std::string(".."), std::string("a/b.html"),
          std::string("a\0b", 3), std::string(300, 'n')}) {
        auto result = fs.replaceFile(dir.path(), leaf, "x", ReplaceMode::Replace);
        ASSERT_FALSE(result) << leaf;
        EXPECT_EQ(result.error().kind, FailureKind::BadFileName) << leaf;
    }
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

TEST(PosixFileSystem, AFolderInThePageNameIsAnOtherFailure) {
    TempDir dir;
    dir.makeFolder("index.html");
    PosixFileSystem fs;
    auto result = fs.replaceFile(dir.path(), "index.html", "x", ReplaceMode::Replace);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, FailureKind::Other);
}

// Runs `body` in a child process with a 64 KiB tmpfs mounted on `folder` in a private mount
// namespace, so nothing stays mounted; returns the child's exit code, or -1 when the machine
// does not allow it.
int inFullDiskNamespace(const std::string& folder, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0) ::_exit(100);
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(100);
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 100) return -1;
    return WEXITSTATUS(status);
}

TEST(PosixFileSystem, FullDiskIsAnOtherFailureAndKeepsTheOldFile) {
    TempDir dir;
    dir.makeFolder("small");
    const std::string folder = dir / "small/";
    const int code = inFullDiskNamespace(dir / "small", [&] {
        PosixFileSystem fs;
        if (!fs.replaceFile(folder, "index.html", "old", ReplaceMode::Replace)) return 1;
        auto result = fs.replaceFile(folder, "index.html", std::string(256 * 1024, 'x'),
                                     ReplaceMode::Replace);
        if (result) return 2;
        if (result.error().kind != FailureKind::Other || result.error().error != ENOSPC) return 3;
        if (readFile(folder + "index.html") != "old") return 4;
        if (namesIn(folder).size() != 1) return 5; // no temporary file left behind
        return 0;
    });
    if (code < 0) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(code, 0);
}

} // namespace
} // namespace brevlane
