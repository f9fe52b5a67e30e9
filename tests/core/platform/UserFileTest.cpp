/*
 * Runs PosixFileSystem against real nodes in a temporary folder of each test's own. The write
 * tests set up a device, FIFO or link, hand its name to replaceFile with ReplaceMode::Sync, then
 * check both the result and that the name still is the kind of node it was. The last test turns to
 * the kinds and sizes that readFile accepts. No state passes between tests; where makeDevice
 * fails, the steps that need a device are left out.
 */
#include "TempDir.h"
#include "core/platform/PosixFileSystem.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace brevlane {
namespace {

using testing::readFile;
using testing::TempDir;

// Files the user names (log, project set) are written with ReplaceMode::Sync.

// Device nodes of the test's own (the system's null and full devices), so a fault cannot
// replace the machine's /dev/null; skipped where nodes cannot be made.
bool makeDevice(const std::string& path, mode_t type, unsigned major, unsigned minor) {
    // The node type and the permission bits go to mknod as one mode. False covers a missing
    // privilege as well as a name already taken, so callers need a fresh name.
    return ::mknod(path.c_str(), type | 0666, ::makedev(major, minor)) == 0;
}

TEST(UserFile, ACharacterDeviceIsWrittenIntoAndStaysADevice) {
    TempDir dir;
    if (!makeDevice(dir / "null", S_IFCHR, 1, 3) || !makeDevice(dir / "full", S_IFCHR, 1, 7))
        GTEST_SKIP() << "cannot make device nodes here";
    PosixFileSystem fs;
    ASSERT_TRUE(fs.replaceFile(dir.path(), "null", "report", ReplaceMode::Sync));
    EXPECT_TRUE(std::filesystem::is_character_file(dir / "null"));
    auto full = fs.replaceFile(dir.path(), "full", "report", ReplaceMode::Sync);
    ASSERT_FALSE(full);
    // The full device can be opened but fails writes with ENOSPC, so this shows that an error of
    // the write itself reaches the caller.
    EXPECT_EQ(full.error().error, ENOSPC);
    EXPECT_EQ(full.error().reason(), "no space left on device");
    EXPECT_TRUE(std::filesystem::is_character_file(dir / "full"));
    // Just the two nodes: no temporary file stays behind, not even after the failed write.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(UserFile, AFifoIsWrittenIntoWhenReadAndRefusedWhenNothingReadsIt) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    PosixFileSystem fs;
    // A blocking open for writing would wait here for a reader that never comes, so the refusal
    // has to return at once.
    auto unread = fs.replaceFile(dir.path(), "pipe", "log", ReplaceMode::Sync);
    ASSERT_FALSE(unread);
    EXPECT_EQ(unread.error().reason(), "a FIFO that nothing reads");

    // O_NONBLOCK lets this open return although there is no writer yet. The reader must be open
    // before the write and stay so: one thread puts the 8 bytes into the pipe's buffer and then
    // reads them back.
    const int reader = ::open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(fs.replaceFile(dir.path(), "pipe", "log text", ReplaceMode::Sync));
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 8);
    EXPECT_EQ(std::string(got), "log text");
    ::close(reader);
    struct stat info {};
    ::lstat((dir / "pipe").c_str(), &info);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(UserFile, ALinkIsFollowedToTheRegularFileItNamesWhichIsReplacedWhole) {
    TempDir dir;
    dir.makeFolder("real");
    dir.writeFile("real/site.log", "old");
    ::chmod((dir / "real/site.log").c_str(), 0600);
    // A relative target counts from the link's own folder. chain.log thus passes through an
    // absolute link and then a relative one before it reaches real/site.log.
    std::filesystem::create_symlink("real/site.log", dir / "link.log");
    std::filesystem::create_symlink(dir / "link.log", dir / "chain.log");
    PosixFileSystem fs;
    ASSERT_TRUE(fs.replaceFile(dir.path(), "chain.log", "new", ReplaceMode::Sync));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "chain.log"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.log"));
    EXPECT_EQ(readFile(dir / "real/site.log"), "new");
    // The new content must keep mode 0600 of the old file; default permissions could make a
    // private log readable to others.
    EXPECT_EQ(std::filesystem::status(dir / "real/site.log").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "real"), {}), 1);

    // A link to /dev/null writes into the device.
    // A link to a device writes into the device.
    if (makeDevice(dir / "null", S_IFCHR, 1, 3)) {
        std::filesystem::create_symlink(dir / "null", dir / "null.log");
        ASSERT_TRUE(fs.replaceFile(dir.path(), "null.log", "gone", ReplaceMode::Sync));
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "null.log"));
        EXPECT_TRUE(std::filesystem::is_character_file(dir / "null"));
    }
}

TEST(UserFile, WhatIsNeitherFileDeviceNorFifoIsRefusedAndKept) {
    TempDir dir;
    std::filesystem::create_symlink(dir / "missing", dir / "dangling.log");
    std::filesystem::create_directory_symlink(dir.path(), dir / "folder.log");
    PosixFileSystem fs;
    struct Case {
        const char* leaf;
        const char* reason;
    };
    for (const Case& c : {Case{"dangling.log", "a link to no file"},
                          Case{"folder.log", "not a regular file, character device or FIFO"}}) {
        auto result = fs.replaceFile(dir.path(), c.leaf, "x", ReplaceMode::Sync);
        ASSERT_FALSE(result) << c.leaf;
        EXPECT_EQ(result.error().reason(), c.reason) << c.leaf;
        EXPECT_TRUE(std::filesystem::is_symlink(dir / c.leaf)) << c.leaf;
    }
    // Creating a file through a dangling link would make its target, so the missing file must
    // still be missing.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    // A block device would be destroyed by a log written into it. (The node made here is of
    // a loop device and is never opened.)
    if (makeDevice(dir / "disk", S_IFBLK, 7, 200)) {
        auto result = fs.replaceFile(dir.path(), "disk", "x", ReplaceMode::Sync);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().reason(), "not a regular file, character device or FIFO");
        EXPECT_TRUE(std::filesystem::is_block_file(dir / "disk"));
    }
}

TEST(UserFile, ReadFileTakesOnlyRegularFilesUpToTheLimit) {
    TempDir dir;
    dir.writeFile("small", "template");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    {
        const int big = ::open((dir / "big").c_str(), O_WRONLY | O_CREAT, 0644);
        // ftruncate sets the size without writing data, so a file one byte past the limit is cheap
        // to make. The edge file below has exactly the limit and must still be read.
        ASSERT_EQ(::ftruncate(big, static_cast<off_t>(readFileLimit) + 1), 0);
        ::close(big);
        const int edge = ::open((dir / "edge").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_EQ(::ftruncate(edge, static_cast<off_t>(readFileLimit)), 0);
        ::close(edge);
    }
    PosixFileSystem fs;
    EXPECT_EQ(fs.readFile(dir / "small").value(), "template");
    EXPECT_EQ(fs.readFile(dir / "edge").value().size(), readFileLimit);
    struct Case {
        std::string path;
        const char* reason;
    };
    // /dev/zero has no end and the FIFO no writer, so a plain blocking read of either would not
    // finish; both must be refused by their kind.
    for (const Case& c :
         {Case{"/dev/zero", "not a regular file"}, Case{dir / "fifo", "not a regular file"},
          Case{dir / "big", "larger than 64 MiB"}}) {
        auto content = fs.readFile(c.path);
        ASSERT_FALSE(content) << c.path;
        EXPECT_EQ(content.error().reason(), c.reason) << c.path;
    }
}

} // namespace
} // namespace brevlane
