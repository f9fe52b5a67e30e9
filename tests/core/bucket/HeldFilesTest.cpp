/*
 * Puts files into a HeldFiles by leaf name and reads them back by walking it and by find(). What
 * find() gives is a held form, which object() of the same HeldFiles turns back into size, time and
 * ETag, so the value checks go through both. The tests cover ETags of several forms, names put out
 * of order or twice, and files dropped from among others.
 */
#include "core/bucket/HeldFiles.h"

#include <gtest/gtest.h>

namespace brevlane {
namespace {

std::vector<std::string> names(const HeldFiles& files) {
    std::vector<std::string> found;
    for (const auto& [name, held] : files)
        found.push_back(name);
    return found;
}

TEST(HeldFiles, everyEtagComesBackAsItWentWhateverItsForm) {
    const std::string etags[] = {
        "0123456789abcdef0123456789abcdef",   // an MD5, held in its 16 bytes
        "d41d8cd98f00b204e9800998ecf8427e-2", // multipart
        "0123456789ABCDEF0123456789ABCDEF",   // not as S3 writes an MD5: kept as text
        "0123456789abcdef0123456789abcdeg",   "", "short",
    };
    HeldFiles files;
    // One counter gives a file its leaf, size and time: the third ETag goes in as f3 with size 3
    // and time 30, so entries mixed up with one another would show.
    std::uint64_t size = 1;
    for (const std::string& etag : etags) {
        const std::string leaf = "f" + std::to_string(size);
        ASSERT_TRUE(files.put(leaf, {size, static_cast<std::int64_t>(size) * 10, etag}));
        ++size;
    }
    size = 1;
    for (const std::string& etag : etags) {
        const HeldObject* held = files.find("f" + std::to_string(size));
        ASSERT_NE(held, nullptr) << etag;
        const IndexedObject object = files.object(*held);
        EXPECT_EQ(object.etag, etag);
        EXPECT_EQ(object.size, size);
        EXPECT_EQ(object.lastModified, static_cast<std::int64_t>(size) * 10);
        ++size;
    }
}

TEST(HeldFiles, keysInAnyOrderAreHeldInByteOrderOnceEach) {
    HeldFiles files;
    // B (0x42) comes before a (0x61) in bytes, and the second d must not add a second entry.
    for (const char* leaf : {"b", "d", "a", "c", "B", "d"})
        files.put(leaf, {1, 1, "e"});
    EXPECT_EQ(names(files), (std::vector<std::string>{"B", "a", "b", "c", "d"}));
    // False tells that the name was held already, not that the put failed.
    EXPECT_FALSE(files.put("c", {7, 70, "0123456789abcdef0123456789abcdef"}));
    EXPECT_EQ(files.object(*files.find("c")).size, 7u) << "written again, it is the new one";
    EXPECT_EQ(files.find("e"), nullptr);
    EXPECT_FALSE(files.contains("A"));
}

TEST(HeldFiles, filesDroppedTakeNothingOfTheOthersWithThem) {
    HeldFiles files;
    files.put("a", {1, 1, "one-1"});
    files.put("b", {2, 2, "two-2"});
    files.put("c", {3, 3, "0123456789abcdef0123456789abcdef"});
    files.put("d", {4, 4, "four-4"});
    // One of the dropped files has an ETag in text form and the other an MD5, so both forms are
    // removed from beside those that stay.
    EXPECT_EQ(files.dropIf([](const std::string& leaf) { return leaf == "a" || leaf == "c"; }), 2u);
    files.shrink();
    EXPECT_EQ(names(files), (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(files.object(*files.find("b")).etag, "two-2");
    EXPECT_EQ(files.object(*files.find("d")).etag, "four-4");
    files.put("e", {5, 5, "five-5"});
    EXPECT_EQ(files.object(*files.find("e")).etag, "five-5");
}

} // namespace
} // namespace brevlane
