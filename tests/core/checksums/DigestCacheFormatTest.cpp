/*
 * Turns entries into the bytes of a cache file and back, then checks that altered bytes are
 * refused. The byte offsets used here follow from a 56-byte header and 88 bytes for an entry, so
 * the three entries of someEntries make 56 + 3 * 88 = 320 bytes. Files of version 1 are made from
 * current ones by asVersionOne and go through the same decoder.
 */
#include "core/checksums/DigestCacheFormat.h"

#include "VersionOneCache.h"

#include <gtest/gtest.h>
#include <string>

namespace brevlane {
namespace {

// The values strain the field widths: inode and size need more than 32 bits, modification times go
// below zero (entry 2 has -172,800), and digest bytes have the top bit set. Adding i keeps the
// entries apart, so swapped ones would be noticed.
std::vector<CacheEntry> someEntries() {
    std::vector<CacheEntry> entries;
    for (std::uint8_t i = 0; i < 3; ++i) {
        entries.push_back(CacheEntry{.stamp = {.device = 0xfd00u + i,
                                               .inode = (std::uint64_t{1} << 40) + i,
                                               .size = std::int64_t{5} << 33,
                                               .modifiedSeconds = -86'400 * i, // before 1970 too
                                               .modifiedNanoseconds = 999'999'999,
                                               .changedSeconds = 1'700'000'000 + i,
                                               .changedNanoseconds = 123'456'789},
                                     .digest = Sha256Digest{{i, 0xff, 0x80, i}},
                                     .lastSeen = 1'700'000'100 + i});
    }
    return entries;
}

TEST(DigestCacheFormat, entriesComeBackAsTheyWent) {
    const auto entries = someEntries();
    EXPECT_EQ(decodeDigestCache(encodeDigestCache(entries)), entries);
    // An empty cache is a valid file: it decodes to an empty vector, not to the nullopt that
    // stands for damage.
    EXPECT_EQ(decodeDigestCache(encodeDigestCache({})), std::vector<CacheEntry>{});
}

TEST(DigestCacheFormat, aDamagedOrForeignFileIsNotUsed) {
    const std::string good = encodeDigestCache(someEntries());
    constexpr std::size_t header = 56;
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Flipping a bit changes the byte whatever it held, so this suits positions whose value the
    // test doesn't know.
    const auto flipped = [&](std::size_t at) {
        std::string bytes = good;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        return bytes;
    };
    // Overwrites a single byte of a header number: 88 becomes 87 for the entry size, 3 becomes 2
    // for the count. Numbers lie low byte first, so byte 23 is the top of the count that starts at
    // 16, and 0xff there gives a count whose product with 88 overflows 64 bits.
    const auto withNumber = [&](std::size_t at, std::uint8_t value) {
        std::string bytes = good;
        bytes[at] = static_cast<char>(value);
        return bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"text", "not a cache file at all, but long enough to hold a header of fifty-six bytes"},
        {"header only", good.substr(0, header)},
        {"one byte short", good.substr(0, good.size() - 1)},
        {"one entry short", good.substr(0, good.size() - 88)},
        {"a byte more", good + "x"},
        {"magic", flipped(0)},
        {"version", withNumber(8, 3)},
        {"entry size", withNumber(12, 87)},
        {"entry count", withNumber(16, 2)},
        {"a huge entry count", withNumber(23, 0xff)},
        {"checksum", flipped(24)},
        {"a digest byte", flipped(header + 48)},
        {"an inode byte", flipped(header + 8)},
        {"last seen", flipped(good.size() - 1)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(decodeDigestCache(c.bytes).has_value()) << c.what;
}

// Any one byte changed anywhere, a bit or all of it, is seen.
TEST(DigestCacheFormat, everyByteIsCovered) {
    const std::string good = encodeDigestCache(someEntries());
    // That is 320 positions with three changes each: the lowest bit, the highest bit and all
    // eight. The header is included, its checksum too.
    for (std::size_t at = 0; at < good.size(); ++at)
        for (const int change : {0x01, 0x80, 0xff}) {
            std::string bytes = good;
            bytes[at] = static_cast<char>(bytes[at] ^ change);
            EXPECT_FALSE(decodeDigestCache(bytes).has_value()) << "byte " << at;
        }
}

// A file of version 1, checked by the SHA-256 of the same bytes, is read as it was written:
// a program updated keeps its digests. Damaged, it is not used either.
TEST(DigestCacheFormat, aVersionOneFileIsStillRead) {
    const std::string current = encodeDigestCache(someEntries());
    const std::string old = testing::asVersionOne(current);
    EXPECT_EQ(decodeDigestCache(old), someEntries());
    // decodeDigestCache accepts both versions with equal results, so only this call tells a caller
    // that the file should be saved anew.
    EXPECT_FALSE(isCurrentDigestCache(old));
    EXPECT_TRUE(isCurrentDigestCache(current));

    std::string damaged = old;
    // Same place as the inode case above: 8 bytes into the first entry, after the header.
    damaged[56 + 8] = static_cast<char>(damaged[56 + 8] ^ 0x01);
    EXPECT_FALSE(decodeDigestCache(damaged).has_value());
}

} // namespace
} // namespace brevlane
