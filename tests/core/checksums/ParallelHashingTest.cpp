/*
 * Hashes one mixed list of files through hashFiles and compares the answers, slot by slot, with
 * digests worked out beforehand. SetUp builds the list and the expected digests in step, so that
 * index i means the same entry in both, with an empty expectation where hashing must fail. The
 * tests then run the list on different numbers of threads, twice through one cache, and with a
 * hook that throws on a worker.
 */
#include "core/checksums/ParallelHashing.h"

#include "TempDir.h"
#include "core/platform/FileDescriptor.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace brevlane {
namespace {

using testing::TempDir;

// A tree of two folders whose files are hashed as one list, mixed with entries that fail.
class ParallelHashingTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.makeFolder("a");
        dir.makeFolder("b");
        // The link points at a name that is never created, since the files are named by bare
        // numbers.
        ASSERT_EQ(::symlink("a0", (dir / "a/link").c_str()), 0);
        for (const char* name : {"a", "b"}) {
            folders.emplace_back(::open((dir / name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            ASSERT_TRUE(folders.back().valid());
        }
        for (std::size_t i = 0; i < 240; ++i) {
            const std::size_t side = i % 2;
            // This picks 5, 42, 79, 116, 153, 190 and 227: the odd ones ask folder b for a missing
            // name, the even ones ask folder a for its link.
            if (i % 37 == 5) { // a name that fails, now and then
                files.push_back({folders[side].get(), i % 2 ? "missing" : "link"});
                expected.push_back(std::nullopt);
                continue;
            }
            const std::string name = std::to_string(i);
            // Sizes from empty to past two blocks of the default read size.
            const std::size_t size = i % 20 == 0 ? (2 << 20) + i : i * i * 47 % 70'000;
            // Ending each content with the file's own number makes every digest different, so an
            // answer in the wrong slot cannot match by chance.
            const std::string content(size, static_cast<char>('a' + i % 26));
            dir.writeFile(std::string(side ? "b/" : "a/") + name, content + name);
            files.push_back({folders[side].get(), name});
            expected.push_back(hexOf(sha256Of(content + name).value()));
        }
    }

    // Each answer against the file's own digest, in the order of the list.
    void expectAnswersInOrder(const std::vector<std::expected<HashedFile, Failure>>& answers,
                              std::size_t threads) {
        ASSERT_EQ(answers.size(), files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (!expected[i]) {
                EXPECT_FALSE(answers[i].has_value()) << i << " on " << threads;
            } else {
                // An answer may be there without a digest, so both are checked before the next
                // line dereferences them.
                ASSERT_TRUE(answers[i] && answers[i]->digest) << i << " on " << threads;
                EXPECT_EQ(hexOf(*answers[i]->digest), *expected[i]) << i << " on " << threads;
            }
        }
    }

    TempDir dir;
    // These own the descriptors whose bare numbers stand in the list of files, so they must stay
    // open for as long as that list is hashed.
    std::vector<FileDescriptor> folders;
    std::vector<FileToHash> files;
    std::vector<std::optional<std::string>> expected;
};

TEST_F(ParallelHashingTest, answersComeInTheListsOrderOnAnyNumberOfThreads) {
    // The largest count is well above the 240 entries, so there are more threads than work.
    for (const std::size_t threads : {0, 1, 2, 4, 16, 1000}) {
        const auto answers = hashFiles(files, nullptr, {.threads = threads});
        expectAnswersInOrder(answers, threads);
    }
    EXPECT_TRUE(hashFiles({}, nullptr, {.threads = 4}).empty());
}

TEST_F(ParallelHashingTest, aSecondPassThroughTheCacheReadsNothing) {
    // The files were written moments ago, and the cache does not remember files changed just
    // before a round, so its time is set ten seconds ahead.
    DigestCache cache(std::chrono::system_clock::now() + std::chrono::seconds(10));
    const auto first = hashFiles(files, &cache, {.threads = 4});
    expectAnswersInOrder(first, 4);
    // Seven of the 240 entries fail, so 233 should be counted here; the cache must hold just as
    // many after the second pass, none of them for a failure.
    std::size_t hashed = 0;
    for (const auto& answer : first)
        hashed += answer && !answer->fromCache;

    ParallelHashOptions options{.threads = 4};
    // The hook can run on several workers at once, so the counter is atomic.
    std::atomic<int> reads{0};
    options.perFile.afterRead = [&](const std::string&, int) { ++reads; };
    const auto second = hashFiles(files, &cache, options);
    expectAnswersInOrder(second, 4);
    EXPECT_EQ(reads.load(), 0);
    EXPECT_EQ(cache.entries().size(), hashed);
    for (const auto& answer : second)
        EXPECT_TRUE(!answer || answer->fromCache);
}

TEST_F(ParallelHashingTest, aWorkersExceptionStopsTheOthersAndReachesTheCaller) {
    ParallelHashOptions options{.threads = 4};
    std::atomic<int> reads{0};
    options.perFile.afterRead = [&](const std::string& name, int) {
        ++reads;
        // Entry 100 is a readable file, as 100 % 37 is 26 and not 5; an entry that fails could not
        // be relied on to reach the hook.
        if (name == "100") throw std::runtime_error("hook");
    };
    EXPECT_THROW(hashFiles(files, nullptr, options), std::runtime_error);
    EXPECT_LT(reads.load(), static_cast<int>(files.size()));
}

} // namespace
} // namespace brevlane
