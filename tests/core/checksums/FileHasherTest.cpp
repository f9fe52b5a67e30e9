/*
 * Hashes real files through FileHasher and compares the digests with those of the sha256sum tool.
 * Files are written into a TempDir and named relative to an open folder descriptor, as hashAt
 * expects. The afterRead hook lets a test change a file in the middle of hashing or count its
 * reads. With a DigestCache passed in, the tests also check when a stored digest may answer
 * instead of the file, and which results are stored.
 */
#include "core/checksums/FileHasher.h"

#include "FileRewrite.h"
#include "TempDir.h"
#include "ToolRun.h"
#include "core/checksums/DigestCache.h"
#include "core/platform/FileDescriptor.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace brevlane {
namespace {

using testing::rewriteKeepingTimes;
using testing::sha256sumOf;
using testing::statOf;
using testing::TempDir;

// Far enough ahead that no file a test writes counts as changed just before the run.
std::chrono::system_clock::time_point runAfterTheFiles() {
    // A cache keeps only files changed at least a second before its run. Ten seconds ahead puts
    // files written by the test behind that limit without any sleeping.
    return std::chrono::system_clock::now() + std::chrono::seconds(10);
}

// The size is the seed, so equal sizes give equal bytes: later cases can rebuild the content of
// "f" and alter just a part of it.
std::string randomBytes(std::size_t size) {
    std::mt19937 random(static_cast<unsigned>(size));
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

class FileHasherTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = FileDescriptor(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(folder.valid());
    }

    // Folds the three outcomes into one string: a failure, a file that got no digest, and a digest
    // in hex. A comparison that fails then shows which of them came out.
    std::string hexOfHashed(const std::expected<HashedFile, Failure>& hashed) {
        if (!hashed) return "failed: " + hashed.error().reason();
        return hashed->digest ? hexOf(*hashed->digest) : "no digest";
    }

    TempDir dir;
    FileDescriptor folder;
};

TEST_F(FileHasherTest, digestsEqualSha256sumForAnyBlockSize) {
    // The sizes cover the empty file, one byte below and exactly a 4096-byte block, and one byte
    // over 3 MiB. Blocks of 7 bytes never line up with the 64-byte blocks SHA-256 works on until
    // 448 bytes have passed, so partial input gets carried over.
    const std::size_t sizes[] = {0, 1, 3, 4095, 4096, 1 << 20, (3 << 20) + 1};
    const std::size_t blocks[] = {HashOptions{}.blockBytes, 7, 4096};
    for (const std::size_t size : sizes) {
        const std::string name = "file-" + std::to_string(size);
        dir.writeFile(name, randomBytes(size));
        const std::string expected = sha256sumOf(dir / name);
        // 32 bytes make 64 hex digits; anything else means the tool gave no digest to compare
        // with.
        ASSERT_EQ(expected.size(), 64u);
        const struct stat info = statOf(dir / name);
        for (const std::size_t block : blocks) {
            FileHasher hasher(HashOptions{.blockBytes = block});
            const auto hashed = hasher.hashAt(folder.get(), name, nullptr);
            EXPECT_EQ(hexOfHashed(hashed), expected) << size << " bytes, blocks of " << block;
            if (!hashed) continue;
            EXPECT_FALSE(hashed->fromCache);
            EXPECT_EQ(hashed->stamp, stampOf(info));
        }
    }
}

TEST_F(FileHasherTest, readsRegularFilesOnlyAndNeverThroughALink) {
    dir.writeFile("target", "secret");
    dir.makeFolder("sub");
    dir.writeFile("sub/inner", "inner");
    ASSERT_EQ(::symlink("target", (dir / "link").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
    // A FIFO with no writer: an open that waited for one would hang the test.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case {
        std::string name;
        FailureKind kind;
        std::string reason;
    };
    // A name must be a single component, so "sub/inner" is refused although that file exists. Both
    // links get the same reason, whether or not their target is there, and a folder is treated
    // like the FIFO.
    const Case cases[] = {
        {"link", FailureKind::Other, "a symbolic link, not followed"},
        {"dangling", FailureKind::Other, "a symbolic link, not followed"},
        {"fifo", FailureKind::Other, "not a regular file"},
        {"sub", FailureKind::Other, "not a regular file"},
        {"missing", FailureKind::PathNotFound, "path not found"},
        {"sub/inner", FailureKind::BadFileName, "bad file name"},
        {"..", FailureKind::BadFileName, "bad file name"},
        {".", FailureKind::BadFileName, "bad file name"},
        {"", FailureKind::BadFileName, "bad file name"},
    };
    FileHasher hasher;
    for (const Case& c : cases) {
        const auto hashed = hasher.hashAt(folder.get(), c.name, nullptr);
        ASSERT_FALSE(hashed.has_value()) << c.name;
        EXPECT_EQ(hashed.error().kind, c.kind) << c.name;
        EXPECT_EQ(hashed.error().reason(), c.reason) << c.name;
        EXPECT_EQ(hashed.error().path, c.name);
    }
}

// The hook changes the file after its first read; the answer is the digest of the file as it
// stands afterwards, never that of the bytes read while it changed.
TEST_F(FileHasherTest, aFileChangedWhileHashedIsHashedAgain) {
    struct Case {
        const char* what;
        void (*change)(const TempDir& dir);
    };
    // Each change defeats a simpler check. The third keeps the size, 69,999 + 1 = 70,000 bytes,
    // and the modification time. After the rename the name leads to another inode, and the digest
    // must be that of the file now under the name.
    const Case cases[] = {
        {"grows", [](const TempDir& d) { d.writeFile("f", randomBytes(70'000) + "more"); }},
        {"shrinks", [](const TempDir& d) { d.writeFile("f", "short"); }},
        {"same size, times put back",
         [](const TempDir& d) { rewriteKeepingTimes(d / "f", randomBytes(69'999) + "!"); }},
        {"replaced by a rename",
         [](const TempDir& d) {
             d.writeFile("new", randomBytes(70'000).replace(0, 3, "new"));
             ASSERT_EQ(::rename((d / "new").c_str(), (d / "f").c_str()), 0);
         }},
    };
    for (const Case& c : cases) {
        dir.writeFile("f", randomBytes(70'000));
        // A set, because what counts is which attempts ran, not how often the hook was called in
        // each.
        std::set<int> attempts;
        HashOptions options{.blockBytes = 4096};
        options.afterRead = [&](const std::string& name, int attempt) {
            EXPECT_EQ(name, "f");
            attempts.insert(attempt);
            // Changing the file in the first attempt only lets the second one find it at rest.
            if (attempt == 1) c.change(dir);
        };
        FileHasher hasher(options);
        DigestCache cache(runAfterTheFiles());
        const auto hashed = hasher.hashAt(folder.get(), "f", &cache);
        EXPECT_EQ(hexOfHashed(hashed), sha256sumOf(dir / "f")) << c.what;
        EXPECT_EQ(attempts, (std::set<int>{1, 2})) << c.what;
        if (hashed) {
            EXPECT_EQ(hashed->stamp, stampOf(statOf(dir / "f"))) << c.what;
        }
        // What the cache holds is the settled second reading.
        ASSERT_EQ(cache.entries().size(), 1u) << c.what;
        EXPECT_EQ(cache.entries()[0].stamp, stampOf(statOf(dir / "f"))) << c.what;
    }
}

TEST_F(FileHasherTest, aFileThatKeepsChangingGetsNoDigestAndIsNotRemembered) {
    dir.writeFile("f", "first");
    int round = 0;
    HashOptions options;
    // Every attempt sees the file change under it. After the second one the hasher gives up: the
    // call still succeeds, but without a digest, and nothing goes into the cache.
    options.afterRead = [&](const std::string&, int) {
        dir.writeFile("f", "changed " + std::to_string(++round));
    };
    FileHasher hasher(options);
    DigestCache cache(runAfterTheFiles());
    const auto hashed = hasher.hashAt(folder.get(), "f", &cache);
    ASSERT_TRUE(hashed.has_value());
    EXPECT_FALSE(hashed->digest.has_value());
    EXPECT_EQ(round, 2);
    EXPECT_TRUE(cache.entries().empty());
}

class CachedHashingTest : public FileHasherTest {
protected:
    // Hashes "f" through the cache, counting the times it is read.
    std::expected<HashedFile, Failure> hash() {
        // Each call makes a new hasher, so only the cache can carry a digest from one call to the
        // next.
        HashOptions options;
        options.afterRead = [this](const std::string&, int) { ++reads; };
        FileHasher hasher(options);
        return hasher.hashAt(folder.get(), "f", &cache);
    }

    // Built with the fixture, before the test writes anything. With a start 10 seconds ahead and a
    // one-second margin, files written in the following 9 seconds can still be remembered.
    DigestCache cache{runAfterTheFiles()};
    int reads = 0;
};

TEST_F(CachedHashingTest, aRememberedDigestIsUsedWithoutReadingTheFile) {
    dir.writeFile("f", "content");
    const auto first = hash();
    ASSERT_TRUE(first && first->digest);
    EXPECT_FALSE(first->fromCache);
    EXPECT_EQ(reads, 1);

    const auto second = hash();
    ASSERT_TRUE(second && second->digest);
    EXPECT_TRUE(second->fromCache);
    // The count stands still, which shows the hook never fired: the digest came from the cache
    // alone.
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(*second->digest, *first->digest);
    EXPECT_EQ(hexOf(*second->digest), sha256sumOf(dir / "f"));
}

TEST_F(CachedHashingTest, aFileRewrittenWithItsSizeAndTimeRestoredIsHashedAgain) {
    dir.writeFile("f", "content one");
    ASSERT_TRUE(hash().has_value());
    // Both texts are 11 bytes long and the modification time is put back. The change time can't be
    // set that way, so it is what makes the stamp differ.
    rewriteKeepingTimes(dir / "f", "content two");
    const auto again = hash();
    ASSERT_TRUE(again && again->digest);
    EXPECT_FALSE(again->fromCache);
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(hexOf(*again->digest), sha256sumOf(dir / "f"));
}

// An entry that differs from the file in any part of its stamp is not used, even for a
// digest the file would have.
TEST_F(CachedHashingTest, anEntryIsUsedOnlyWhileEveryPartOfItsStampMatches) {
    dir.writeFile("f", "content");
    const FileStamp real = stampOf(statOf(dir / "f"));
    const Sha256Digest planted{{0xaa, 0xbb}};
    struct Case {
        const char* part;
        void (*alter)(FileStamp&);
    };
    // Each case alters one field and leaves the others as they are. Flipping the lowest bit keeps
    // nanoseconds in range, where adding one might not: 999,999,999 becomes 999,999,998.
    const Case cases[] = {
        {"device", [](FileStamp& s) { ++s.device; }},
        {"inode", [](FileStamp& s) { ++s.inode; }},
        {"size", [](FileStamp& s) { ++s.size; }},
        {"modified seconds", [](FileStamp& s) { --s.modifiedSeconds; }},
        {"modified nanoseconds", [](FileStamp& s) { s.modifiedNanoseconds ^= 1; }},
        {"changed seconds", [](FileStamp& s) { --s.changedSeconds; }},
        {"changed nanoseconds", [](FileStamp& s) { s.changedNanoseconds ^= 1; }},
    };
    for (const Case& c : cases) {
        DigestCache planting(runAfterTheFiles());
        FileStamp altered = real;
        c.alter(altered);
        const CacheEntry entry{altered, planted, 0};
        // merge takes a finished entry with any digest, which is how a wrong one gets into the
        // cache under a chosen stamp.
        planting.merge(std::span(&entry, 1));
        FileHasher hasher;
        const auto hashed = hasher.hashAt(folder.get(), "f", &planting);
        ASSERT_TRUE(hashed && hashed->digest) << c.part;
        EXPECT_FALSE(hashed->fromCache) << c.part;
        EXPECT_EQ(hexOf(*hashed->digest), sha256sumOf(dir / "f")) << c.part;
    }
    // The same entry with the real stamp is used as it stands: the cache is what answers.
    DigestCache planting(runAfterTheFiles());
    const CacheEntry entry{real, planted, 0};
    planting.merge(std::span(&entry, 1));
    FileHasher hasher;
    const auto hashed = hasher.hashAt(folder.get(), "f", &planting);
    ASSERT_TRUE(hashed && hashed->digest);
    EXPECT_TRUE(hashed->fromCache);
    // The planted digest doesn't belong to the content, so getting it back proves the file was not
    // hashed.
    EXPECT_EQ(*hashed->digest, planted);
}

// A file changed within a second of the run could change again within the same clock tick
// of the file system, unseen by its stamp: its digest is given but not remembered.
TEST_F(FileHasherTest, aFileChangedJustBeforeTheRunIsNotRemembered) {
    dir.writeFile("f", "fresh");
    // The start is taken right after the write, so the change lies less than a second before it.
    DigestCache cache(std::chrono::system_clock::now());
    FileHasher hasher;
    const auto hashed = hasher.hashAt(folder.get(), "f", &cache);
    ASSERT_TRUE(hashed && hashed->digest);
    EXPECT_TRUE(cache.entries().empty());
}

} // namespace
} // namespace brevlane
