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

// Keys "t/s0/f0" ... as a listing gives them: `folders` folders of `files` keys each, in
// byte order, dated by their place.
std::vector<ListedObject> foldersOfKeys(int folders, int files) {
    std::vector<ListedObject> keys;
    for (int f = 0; f < folders; ++f)
        for (int k = 0; k < files; ++k)
            keys.push_back(
                object("t/s" + std::to_string(f) + "/f" + std::to_string(k), 100 * f + k));
    return keys;
}

std::vector<std::string> fileNames(const FolderKeys& keys) {
    std::vector<std::string> names;
    for (const auto& [name, object] : keys.files)
        names.push_back(name);
    return names;
}

TEST(BucketIndex, pastItsBoundAFolderIsHeldWholeOrNotAtAllAndKeepsItsDates) {
    struct Case {
        std::size_t bound;
        std::vector<bool> held; // for each of the four folders of three keys
    };
    const Case cases[] = {
        {12, {true, true, true, true}},    {11, {true, true, true, false}},
        {6, {true, true, false, false}},   {4, {true, false, false, false}},
        {1, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        BucketIndex index("", {"index.html"}, {.keysHeld = c.bound, .kept = {".brevlaneignore"}});
        for (const ListedObject& listed : foldersOfKeys(4, 3))
            index.add(listed);
        index.add(object("t/s3/index.html", 900));
        index.add(object("t/s3/.brevlaneignore", 50));
        EXPECT_LE(index.keysHeld(), c.bound);
        EXPECT_EQ(index.bounded(), c.bound < 12) << c.bound;
        for (int f = 0; f < 4; ++f) {
            const std::string path = "t/s" + std::to_string(f) + "/";
            const IndexedFolder* folder = index.folder(path);
            ASSERT_NE(folder, nullptr);
            EXPECT_EQ(!folder->keysDropped, c.held[f]) << c.bound << " " << path;
            EXPECT_EQ(index.dateOf(path), 100 * f + 2) << "let go or not, a folder's date stays";
            const std::size_t kept = f == 3 ? 2 : 0; // its page and ignore file, whatever the bound
            EXPECT_EQ(folder->files.size(), c.held[f] ? 3 + kept : kept) << c.bound << " " << path;
        }
        EXPECT_EQ(index.folder("t/")->subfolders.size(), 4u);
        EXPECT_EQ(index.filesNamed(".brevlaneignore"),
                  std::vector<std::string>{"t/s3/.brevlaneignore"});
        EXPECT_TRUE(index.file("t/s3/", "index.html"));
    }
}

TEST(BucketIndex, oncePastItsBoundAFoldersKeysGoWhenItIsReadAndTheNextReadListsThemAgain) {
    BucketIndex index("", {"index.html"}, {.keysHeld = 7, .kept = {}});
    for (const ListedObject& listed : foldersOfKeys(3, 3))
        index.add(listed);
    index.add(object("t/s0/index.html", 900));
    ASSERT_TRUE(index.bounded());
    ASSERT_EQ(index.keysHeld(), 6u);

    const auto first = index.read("t/s0/");
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->listAgain);
    EXPECT_EQ(fileNames(*first), (std::vector<std::string>{"f0", "f1", "f2", "index.html"}));
    EXPECT_EQ(index.keysHeld(), 3u) << "the keys of a folder read are kept no longer";
    EXPECT_EQ(index.folder("t/s0/")->files.size(), 1u) << "but its page's";

    const auto again = index.read("t/s0/");
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->listAgain);
    EXPECT_EQ(fileNames(*again), std::vector<std::string>{"index.html"});
    const auto dropped = index.read("t/s2/");
    ASSERT_TRUE(dropped);
    EXPECT_TRUE(dropped->listAgain) << "a folder past the bound is listed when read";
    EXPECT_TRUE(dropped->files.empty());

    const auto top = index.read("t/");
    ASSERT_TRUE(top);
    ASSERT_EQ(top->subfolders.size(), 3u);
    EXPECT_EQ(top->subfolders[2], (std::pair<std::string, std::int64_t>{"s2", 202}));
    EXPECT_FALSE(index.read("nowhere/"));
}

TEST(BucketIndex, aBucketThatFitsIsHeldWholeAfterItsFoldersAreRead) {
    BucketIndex index("", {"index.html"}, {.keysHeld = 9, .kept = {}});
    for (const ListedObject& listed : foldersOfKeys(3, 3))
        index.add(listed);
    ASSERT_FALSE(index.bounded());
    for (int pass = 0; pass < 2; ++pass) {
        const auto read = index.read("t/s1/");
        ASSERT_TRUE(read);
        EXPECT_FALSE(read->listAgain) << "read again by a pass that settles the run";
        EXPECT_EQ(read->files.size(), 3u);
    }
    EXPECT_EQ(index.keysHeld(), 9u);
}

} // namespace
} // namespace brevlane
