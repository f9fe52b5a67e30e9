#include "core/bucket/BucketIndex.h"

#include <gtest/gtest.h>

namespace brevlane {
namespace {

TEST(BucketIndex, keysThatNoRelativeLinkReaches) {
    struct Case {
        const char* key;
        bool unlinkable;
    };
    const Case cases[] = {
        {"a", false},       {"a/b", false},     {"folder/", false}, {"a b/+%/#?.txt", false},
        {"..a/b..", false}, {".hidden", false}, {"x//y", true},     {"/leading", true},
        {"//", true},       {"a/./b", true},    {"a/../b", true},   {"..", true},
        {".", true},        {"a/..", true},     {"a/../", true},    {"x//", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unlinkableKey(c.key), c.unlinkable) << c.key;
}

ListedObject object(std::string key, std::int64_t date, std::uint64_t size = 1) {
    return ListedObject{std::move(key), size, date, "etag"};
}

TEST(BucketIndex, foldersComeFromPrefixesAndMarkersAreNoFiles) {
    BucketIndex index("site/", {"index.html"});
    for (const ListedObject& listed :
         {object("site/", 5), object("site/a", 10), object("site/a/b", 20),
          object("site/deep/er/x.txt", 30), object("site/marker/", 40), object("site/x//y", 99),
          object("site/dots/../z", 99), object("other/file", 99)})
        index.add(listed);

    const IndexedFolder* top = index.folder("");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->subfolders, (std::set<std::string>{"a", "deep", "marker"}));
    ASSERT_EQ(top->files.size(), 1u);
    EXPECT_EQ(top->files.begin()->first, "a") << "a key that is also a prefix is a file too";
    EXPECT_EQ(index.folder("deep/")->subfolders, std::set<std::string>{"er"});
    EXPECT_TRUE(index.folder("marker/")->files.empty());
    EXPECT_EQ(index.folder("x/"), nullptr) << "made only by a key left out";
    EXPECT_EQ(index.folder("dots/"), nullptr);
    EXPECT_EQ(index.leftOut(), (std::vector<std::string>{"site/x//y", "site/dots/../z"}));

    // A folder's date is the newest below it; a marker dates its folder.
    EXPECT_EQ(index.dateOf("deep/"), 30);
    EXPECT_EQ(index.dateOf("marker/"), 40);
    EXPECT_EQ(index.dateOf("a/"), 20);
}

TEST(BucketIndex, theRunsOwnFilesCountInNoDateUnlessNothingElseIsThere) {
    BucketIndex index("", {"index.html", "index.json"});
    index.add(object("docs/guide.txt", 100));
    index.add(object("docs/index.html", 500));
    index.add(object("pages-only/index.html", 300));
    EXPECT_EQ(index.dateOf("docs/"), 100);
    EXPECT_EQ(index.dateOf(""), 100);
    EXPECT_EQ(index.dateOf("pages-only/"), 300);

    index.wrote("docs/", "index.json", {12, 900, "e"});
    EXPECT_EQ(index.dateOf("docs/"), 100) << "a page written by the run";
    ASSERT_TRUE(index.file("docs/", "index.json"));
    EXPECT_EQ(index.file("docs/", "index.json")->size, 12u);
    index.wrote("docs/", "new.txt", {3, 700, "e"});
    EXPECT_EQ(index.dateOf(""), 700);
}

TEST(BucketIndex, aKeyWhoseFolderCannotHoldItsPageKeyIsLeftOut) {
    // "site/" and the longest own leaf, "index.json" (10 bytes), leave 1,009 bytes of folder
    // path for a page key of 1,024.
    const auto folderOf = [](std::size_t bytes) { return std::string(bytes - 1, 'd') + "/"; };
    struct Case {
        std::string key;
        bool leftOut;
    };
    const std::vector<Case> cases{
        {folderOf(1009) + "file", false},
        {folderOf(1010) + "file", true},
        {folderOf(1010), true}, // a marker of that folder
        {"a/" + folderOf(1007) + "file", false},
        {"a/" + folderOf(1008) + "file", true},
        {"short/" + std::string(1000, 'k'), false}, // a long leaf in a short folder
    };
    for (const Case& c : cases) {
        BucketIndex index("site/", {"index.html", "index.json"});
        index.add(object("site/" + c.key, 10));
        EXPECT_EQ(index.leftOut().size(), c.leftOut ? 1u : 0u) << c.key.size();
        const std::string folder = c.key.substr(0, c.key.find('/') + 1);
        EXPECT_EQ(index.folder(folder) == nullptr, c.leftOut) << c.key.size();
        EXPECT_EQ(index.folder("")->subfolders.empty(), c.leftOut) << c.key.size();
    }
}

} // namespace
} // namespace brevlane
