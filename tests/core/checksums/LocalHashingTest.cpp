#include "core/checksums/LocalHashing.h"

#include "FileRewrite.h"
#include "TempDir.h"
#include "ToolRun.h"
#include "core/checksums/DigestCache.h"
#include "core/platform/FileDescriptor.h"
#include "core/platform/PosixFileSystem.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace brevlane {
namespace {

using testing::TempDir;

// Files asked for by name alone, as a listing without stamps gives them.
std::vector<FileToSum> byName(const std::vector<std::string>& names) {
    std::vector<FileToSum> files;
    for (const std::string& name : names)
        files.push_back(FileToSum{name});
    return files;
}

// Through the cache, a second round over a folder reads exactly the files that changed since
// the first, a change of bytes that keeps the size included.
TEST(LocalHashing, ARoundAfterAChangeReadsExactlyTheFilesThatChanged) {
    TempDir dir;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        names.push_back("f" + std::to_string(i) + ".bin");
        dir.writeFile(names.back(), std::string(1000 + i, 'a'));
    }
    // Files changed within a second of a round are not remembered: the rounds start later.
    const auto later = std::chrono::system_clock::now() + std::chrono::seconds(5);
    DigestCache cache(later);
    PosixFileSystem fs;
    LocalHashing hashing(fs, &cache);
    const FolderSums first = hashing.sumsOf(dir.path(), nullptr, byName(names));
    EXPECT_EQ(hashing.filesRead(), 40u);
    EXPECT_EQ(first.digests.size(), 40u);

    dir.writeFile("f7.bin", std::string(1007, 'b')); // same size, other bytes
    dir.writeFile("f31.bin", "short");
    cache.restart(later + std::chrono::seconds(1));
    const FolderSums second = hashing.sumsOf(dir.path(), nullptr, byName(names));
    EXPECT_EQ(hashing.filesRead(), 42u);
    EXPECT_EQ(hashing.filesReused(), 38u);
    EXPECT_NE(second.digests.at("f7.bin"), first.digests.at("f7.bin"));
    EXPECT_NE(second.digests.at("f31.bin"), first.digests.at("f31.bin"));
    EXPECT_EQ(second.digests.at("f8.bin"), first.digests.at("f8.bin"));
}

// The folder's regular files with the stamps its listing reads, as a run asks for them.
std::vector<FileToSum> listedFiles(FileSystem& fs, const TempDir& dir) {
    std::vector<FileToSum> files;
    const auto entries = fs.readFolder(dir.path());
    EXPECT_TRUE(entries.has_value());
    if (!entries) return files;
    for (const Entry& entry : *entries) {
        if (!entry.isRealFile()) continue;
        files.push_back(FileToSum{entry.name, listedStamp(entry)});
        EXPECT_TRUE(files.back().listed.has_value()) << entry.name;
    }
    return files;
}

// Puts a new file with `content` in the place of `path`, with the old one's times.
void replaceKeepingTimes(const std::string& path, const std::string& content) {
    const struct stat before = testing::statOf(path);
    const std::string fresh = path + ".new";
    {
        const FileDescriptor fd(
            ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        ASSERT_TRUE(fd.valid());
        ASSERT_EQ(::write(fd.get(), content.data(), content.size()),
                  static_cast<ssize_t>(content.size()));
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::futimens(fd.get(), times), 0);
    }
    ASSERT_EQ(std::rename(fresh.c_str(), path.c_str()), 0);
}

// With the stamps a listing read, a file the cache knows is not read (nor opened) again, and
// every change the listing can see reads exactly that file again: other bytes with the size
// and times put back (the change time tells), more bytes, another file in its place.
TEST(LocalHashing, aListedStampSparesTheFileUntilTheListingSeesItChange) {
    struct Case {
        const char* change;
        void (*apply)(const std::string& path);
    };
    const Case cases[] = {
        {"nothing", nullptr},
        {"other bytes, size and times put back",
         [](const std::string& path) { testing::rewriteKeepingTimes(path, "changed of f05"); }},
        {"bytes added",
         [](const std::string& path) { testing::rewriteKeepingTimes(path, "content of f05+"); }},
        {"another file with its times",
         [](const std::string& path) { replaceKeepingTimes(path, "content of f05"); }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (int i = 0; i < 12; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "f%02d", i);
            dir.writeFile(name, std::string("content of ") + name);
        }
        const auto later = std::chrono::system_clock::now() + std::chrono::seconds(5);
        DigestCache cache(later);
        PosixFileSystem fs;
        LocalHashing hashing(fs, &cache);
        const FolderSums first = hashing.sumsOf(dir.path(), nullptr, listedFiles(fs, dir));
        ASSERT_EQ(hashing.filesRead(), 12u) << c.change;

        if (c.apply) c.apply(dir / "f05");
        cache.restart(later + std::chrono::seconds(1));
        const FolderSums second = hashing.sumsOf(dir.path(), nullptr, listedFiles(fs, dir));
        const std::uint64_t changed = c.apply ? 1 : 0;
        EXPECT_EQ(hashing.filesRead(), 12u + changed) << c.change;
        EXPECT_EQ(hashing.filesReused(), 12u - changed) << c.change;
        ASSERT_EQ(second.digests.size(), 12u) << c.change;
        for (const auto& [name, digest] : second.digests)
            EXPECT_EQ(digest, testing::sha256sumOf(dir / name)) << c.change << ": " << name;
        if (!c.apply) {
            EXPECT_EQ(second.text, first.text);
        }
    }
}

} // namespace
} // namespace brevlane
