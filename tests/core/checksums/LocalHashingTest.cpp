#include "TempDir.h"
#include "core/checksums/DigestCache.h"
#include "core/checksums/LocalHashing.h"
#include "core/platform/PosixFileSystem.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace brevlane {
namespace {

using testing::TempDir;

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
    const FolderSums first = hashing.sumsOf(dir.path(), nullptr, names);
    EXPECT_EQ(hashing.filesRead(), 40u);
    EXPECT_EQ(first.digests.size(), 40u);

    dir.writeFile("f7.bin", std::string(1007, 'b')); // same size, other bytes
    dir.writeFile("f31.bin", "short");
    cache.restart(later + std::chrono::seconds(1));
    const FolderSums second = hashing.sumsOf(dir.path(), nullptr, names);
    EXPECT_EQ(hashing.filesRead(), 42u);
    EXPECT_EQ(hashing.filesReused(), 38u);
    EXPECT_NE(second.digests.at("f7.bin"), first.digests.at("f7.bin"));
    EXPECT_NE(second.digests.at("f31.bin"), first.digests.at("f31.bin"));
    EXPECT_EQ(second.digests.at("f8.bin"), first.digests.at("f8.bin"));
}

} // namespace
} // namespace brevlane
