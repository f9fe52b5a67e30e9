#include "core/platform/FileStamp.h"

#include "TempDir.h"
#include "core/platform/FileDescriptor.h"
#include "core/platform/PosixFileSystem.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace brevlane {
namespace {

using testing::TempDir;

Entry listed(const TempDir& dir, const std::string& name) {
    PosixFileSystem fs;
    auto entries = fs.readFolder(dir.path());
    EXPECT_TRUE(entries.has_value());
    if (entries)
        for (Entry& entry : *entries)
            if (entry.name == name) return entry;
    ADD_FAILURE() << name << " is not listed";
    return {};
}

// Digests cached from a descriptor's fstat are found again by the stamp a listing read: every
// part of the two agrees, the device number's encoding too.
TEST(FileStamp, aListedStampIsTheStampOfTheOpenFile) {
    TempDir dir;
    dir.writeFile("f.bin", std::string(5000, 'x'));
    const FileDescriptor fd(::open((dir / "f.bin").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.valid());
    struct stat info {};
    ASSERT_EQ(::fstat(fd.get(), &info), 0);

    const auto stamp = listedStamp(listed(dir, "f.bin"));
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(*stamp, stampOf(info));
    EXPECT_NE(stamp->changedNanoseconds + stamp->modifiedNanoseconds + stamp->inode, 0u);
}

// A stamp names one regular file as it stood: a link's target, a folder or a FIFO gets none.
TEST(FileStamp, onlyARegularFileTheListingReadGetsOne) {
    TempDir dir;
    dir.writeFile("target.txt", "t");
    dir.makeFolder("sub");
    ASSERT_EQ(::symlink("target.txt", (dir / "link").c_str()), 0);
    ASSERT_EQ(::symlink("gone.txt", (dir / "broken").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    for (const char* name : {"link", "broken", "sub", "pipe"})
        EXPECT_FALSE(listedStamp(listed(dir, name)).has_value()) << name;
    EXPECT_TRUE(listedStamp(listed(dir, "target.txt")).has_value());
}

} // namespace
} // namespace brevlane
