/*
 * Saves and loads the digest cache through a real folder and checks what survives. The fixture
 * opens a cache folder in a TempDir, its save helper writes a new DigestCache there, and
 * loadDigestCache reads the file back for comparison. Around that path the tests put damaged,
 * foreign or leftover files in the way, and let other savers step in between a load and a save.
 * Loading answers a bad file with no entries, while saving reports failure as a value.
 */
#include "core/checksums/DigestCacheFile.h"

#include "TempDir.h"
#include "VersionOneCache.h"
#include "core/checksums/CacheFolder.h"
#include "core/checksums/DigestCacheFormat.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brevlane {
namespace {

using testing::readFile;
using testing::TempDir;

// A fixed start keeps the age rule of DigestCache independent of the real clock. Its seconds equal
// the lastSeen that entryFor sets, so an entry remembered in this run compares equal to the one
// built here.
const auto runStart = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));

// An entry for a file that changed long before the run, so a cache remembers it.
CacheEntry entryFor(std::uint64_t device, std::uint64_t inode) {
    // The numbers make each entry tell which file it belongs to: entryFor(2, 10) has size 30 and a
    // digest that starts with the bytes 2 and 10. A mixed-up pair of stamp and digest would
    // therefore fail the comparison.
    return CacheEntry{.stamp = {.device = device,
                                .inode = inode,
                                .size = static_cast<std::int64_t>(inode * 3),
                                .modifiedSeconds = 1'000'000,
                                .modifiedNanoseconds = 1,
                                .changedSeconds = 1'000'000,
                                .changedNanoseconds = 2},
                      .digest = Sha256Digest{{static_cast<std::uint8_t>(device),
                                              static_cast<std::uint8_t>(inode)}},
                      .lastSeen = 1'800'000'000};
}

void rememberAll(DigestCache& cache, const std::vector<CacheEntry>& entries) {
    for (const CacheEntry& entry : entries)
        cache.remember(entry.stamp, entry.digest);
}

// Loaded entries have no promised order, so comparisons go through this. Device and inode suffice
// as the key because a cache holds one entry for a file.
std::vector<CacheEntry> sorted(std::vector<CacheEntry> entries) {
    std::sort(entries.begin(), entries.end(), [](const CacheEntry& a, const CacheEntry& b) {
        return std::tie(a.stamp.device, a.stamp.inode) < std::tie(b.stamp.device, b.stamp.inode);
    });
    return entries;
}

mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class DigestCacheFileTest : public ::testing::Test {
protected:
    // openCacheFolder gives its result as a value that may be a failure, so the folder sits in an
    // optional until it is known to be open. A failed assertion here keeps the test body from
    // running.
    void SetUp() override {
        auto opened = openCacheFolder(dir / "cache", {});
        ASSERT_TRUE(opened.has_value()) << opened.error().reason();
        folder.emplace(std::move(*opened));
    }

    // Works like a separate run: the cache starts without loading the file, so whatever older
    // entries remain afterwards were brought in by saveDigestCache. A failed ASSERT leaves this
    // helper only, and the calling test goes on.
    void save(const std::vector<CacheEntry>& entries) {
        DigestCache cache(runStart);
        rememberAll(cache, entries);
        const auto saved = saveDigestCache(*folder, cache, {});
        ASSERT_TRUE(saved.has_value()) << saved.error().reason();
    }

    std::string cachePath() const { return dir / "cache/sha256-digests"; }

    // Declared before folder, so on teardown the opened folder is destroyed first and the
    // directory it lies in after it.
    TempDir dir;
    std::optional<CacheFolder> folder;
};

TEST_F(DigestCacheFileTest, savedEntriesLoadBackFromAPrivateFile) {
    // No cache file exists yet; that counts as an empty cache, not as an error.
    EXPECT_TRUE(loadDigestCache(*folder).empty());
    const std::vector<CacheEntry> entries = {entryFor(1, 10), entryFor(1, 11), entryFor(2, 10)};
    save(entries);
    EXPECT_EQ(sorted(loadDigestCache(*folder)), entries);
    EXPECT_EQ(modeOf(cachePath()), 0600u);
    EXPECT_EQ(modeOf(dir / "cache/sha256-digests.lock"), 0600u);
    // access returns -1 once the name is gone, so no temporary file outlives a successful save.
    EXPECT_EQ(::access((dir / "cache/sha256-digests.tmp").c_str(), F_OK), -1);
}

// A file an older version saved is read, and told as outdated until saved again.
TEST_F(DigestCacheFileTest, aVersionOneFileLoadsAsOutdated) {
    const std::vector<CacheEntry> entries = {entryFor(1, 10), entryFor(2, 10)};
    save(entries);
    EXPECT_FALSE(loadDigestCacheFile(*folder).outdated);
    dir.writeFile("cache/sha256-digests", testing::asVersionOne(readFile(cachePath())));
    const LoadedDigestCache old = loadDigestCacheFile(*folder);
    EXPECT_TRUE(old.outdated);
    EXPECT_EQ(sorted(old.entries), entries);

    // Old entries enter by merge, as in a run that starts from the file. The save then writes them
    // in the current format, which clears the outdated mark without losing any.
    DigestCache cache(runStart);
    cache.merge(old.entries);
    ASSERT_TRUE(saveDigestCache(*folder, cache, {}).has_value());
    const LoadedDigestCache saved = loadDigestCacheFile(*folder);
    EXPECT_FALSE(saved.outdated);
    EXPECT_EQ(sorted(saved.entries), entries);
}

// Another run saved after this one loaded: saving keeps its entries beside this run's.
TEST_F(DigestCacheFileTest, savingMergesWhatAnotherRunSavedMeanwhile) {
    // This load happens before the other save, so mine never sees device 2. Its entries can be in
    // the final file only if saveDigestCache reads the file again and merges before it writes.
    DigestCache mine(runStart);
    rememberAll(mine, {entryFor(1, 1)});
    mine.merge(loadDigestCache(*folder));
    save({entryFor(2, 1), entryFor(2, 2)});
    ASSERT_TRUE(saveDigestCache(*folder, mine, {}).has_value());
    EXPECT_EQ(sorted(loadDigestCache(*folder)),
              (std::vector{entryFor(1, 1), entryFor(2, 1), entryFor(2, 2)}));
}

TEST_F(DigestCacheFileTest, aDamagedOrForeignCacheFileIsIgnoredAndReplaced) {
    // Entry (9, 9) is saved by no test step, so if one of the files made below were accepted, its
    // entry would show up in the load.
    const std::string valid = encodeDigestCache(std::vector{entryFor(9, 9)});
    dir.writeFile("elsewhere", valid);
    struct Case {
        const char* what;
        void (*make)(const TempDir& dir, const std::string& path, const std::string& valid);
        bool rootOnly = false; // only root can give a file away
    };
    const Case cases[] = {
        {"garbage", [](const TempDir& d, const std::string&,
                       const std::string&) { d.writeFile("cache/sha256-digests", "garbage"); }},
        {"truncated",
         [](const TempDir& d, const std::string&, const std::string& v) {
             // Five bytes less cuts into the last entry, leaving a header that promises more than
             // follows.
             d.writeFile("cache/sha256-digests", v.substr(0, v.size() - 5));
         }},
        {"a link to a valid file",
         [](const TempDir& d, const std::string& path, const std::string&) {
             ASSERT_EQ(::symlink((d / "elsewhere").c_str(), path.c_str()), 0);
         }},
        {"a FIFO", // loading must not wait for a writer
         [](const TempDir&, const std::string& path, const std::string&) {
             ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
         }},
        {"another user's valid file",
         [](const TempDir& d, const std::string& path, const std::string& v) {
             d.writeFile("cache/sha256-digests", v);
             ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        if (c.rootOnly && ::geteuid() != 0) continue;
        ::unlink(cachePath().c_str());
        // The name was unlinked just before because symlink and mkfifo fail on an existing one,
        // and the previous case ended with a saved file there.
        c.make(dir, cachePath(), valid);
        EXPECT_TRUE(loadDigestCache(*folder).empty()) << c.what;
        save({entryFor(1, 1)});
        // Exact equality matters: the save also reads the old file to merge it, and must take
        // nothing from a refused one.
        EXPECT_EQ(loadDigestCache(*folder), std::vector{entryFor(1, 1)}) << c.what;
        EXPECT_EQ(modeOf(cachePath()), 0600u) << c.what;
    }
    EXPECT_EQ(readFile(dir / "elsewhere"), valid); // the link was replaced, not written through
}

TEST_F(DigestCacheFileTest, aFolderInTheCachesPlaceIsIgnoredAndSavingFailsAsAValue) {
    dir.makeFolder("cache/sha256-digests");
    EXPECT_TRUE(loadDigestCache(*folder).empty());
    DigestCache cache(runStart);
    rememberAll(cache, {entryFor(1, 1)});
    // The directory cannot be replaced by the file, so the result holds an error. The temporary
    // file must be cleaned up on this path as well.
    EXPECT_FALSE(saveDigestCache(*folder, cache, {}).has_value());
    EXPECT_EQ(::access((dir / "cache/sha256-digests.tmp").c_str(), F_OK), -1);
}

// A temporary file left by a run that was killed, open to anyone, is not written through.
TEST_F(DigestCacheFileTest, aLeftoverTemporaryFileIsReplaced) {
    dir.writeFile("cache/sha256-digests.tmp", "left behind");
    ASSERT_EQ(::chmod((dir / "cache/sha256-digests.tmp").c_str(), 0666), 0);
    // The second name keeps the leftover file's content reachable after the save. Had the save
    // opened and filled that file, the new bytes would appear under this name, and its 0666 mode
    // could have reached the cache.
    ASSERT_EQ(::link((dir / "cache/sha256-digests.tmp").c_str(), (dir / "hard link").c_str()), 0);
    save({entryFor(1, 1)});
    EXPECT_EQ(loadDigestCache(*folder), std::vector{entryFor(1, 1)});
    EXPECT_EQ(modeOf(cachePath()), 0600u);
    EXPECT_EQ(readFile(dir / "hard link"), "left behind");
}

// Two processes save 40 times each at once while a third reads: no entry of either is lost,
// and no read ever finds a torn file (entries only grow, so a reading with fewer than the
// one before would be a damaged file ignored).
TEST_F(DigestCacheFileTest, twoProcessesSavingAtOnceLoseNothing) {
    constexpr std::uint64_t rounds = 40;
    // The pipe is a starting gate. Both children block in read until every copy of the write end
    // is closed, which is why each child closes its own and the parent closes the last one after
    // both forks.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t writers[2];
    for (std::uint64_t writer = 0; writer < 2; ++writer) {
        writers[writer] = ::fork();
        ASSERT_GE(writers[writer], 0);
        if (writers[writer] == 0) {
            ::close(go[1]);
            char start;
            // At end of file read returns 0, the expected signal. The child leaves by _exit on
            // every path, so it never unwinds into the fixture and destroys the TempDir the parent
            // still uses.
            if (::read(go[0], &start, 1) != 0) ::_exit(3);
            for (std::uint64_t round = 0; round < rounds; ++round) {
                // Each round starts a new cache with a single new entry and adds what the file
                // holds. The other writer may save between this load and the save below, so
                // keeping its entry depends on the merge inside saveDigestCache.
                DigestCache cache(runStart);
                rememberAll(cache, {entryFor(writer + 1, round)});
                cache.merge(loadDigestCache(*folder));
                if (!saveDigestCache(*folder, cache, {})) ::_exit(1);
            }
            ::_exit(0);
        }
    }
    ::close(go[0]);
    ::close(go[1]); // both start now
    std::size_t previous = 0;
    bool torn = false;
    int running = 2;
    // Reads go on until both writers are reaped, so they overlap with the saves.
    while (running > 0) {
        const std::size_t now = loadDigestCache(*folder).size();
        if (now < previous) torn = true;
        previous = std::max(previous, now);
        for (pid_t& writer : writers) {
            int status = 0;
            // WNOHANG keeps the loop reading while writers run. A reaped writer's pid becomes 0
            // and is skipped from then on, since waitpid with 0 would wait for any child of the
            // process group.
            if (writer <= 0 || ::waitpid(writer, &status, WNOHANG) != writer) continue;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            writer = 0;
            --running;
        }
    }
    EXPECT_FALSE(torn);
    // Writer index 0 saved as device 1 and index 1 as device 2, with inodes 0 to 39 each, so 80
    // entries must be there.
    std::vector<CacheEntry> expected;
    for (std::uint64_t writer = 1; writer <= 2; ++writer)
        for (std::uint64_t round = 0; round < rounds; ++round)
            expected.push_back(entryFor(writer, round));
    EXPECT_EQ(sorted(loadDigestCache(*folder)), sorted(expected));
    EXPECT_EQ(::access((dir / "cache/sha256-digests.tmp").c_str(), F_OK), -1);
}

} // namespace
} // namespace brevlane
