#include "core/watch/DirtyFolders.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace brevlane {
namespace {

// Folders whose order by path string differs from the order a walk meets them: "a b" sorts
// before "a/" as bytes (a space before a slash), and "B" before "a".
class DirtyFoldersTest : public ::testing::Test {
protected:
    WatchedFolder& add(const std::string& path) {
        WatchedFolder* folder = &tree.root();
        std::size_t from = 0;
        while (from < path.size()) {
            const std::size_t slash = path.find('/', from);
            const std::string name = path.substr(from, slash - from);
            const auto found = folder->children.find(name);
            folder = found != folder->children.end() ? found->second.get()
                                                     : &tree.addChild(*folder, name);
            from = slash + 1;
        }
        return *folder;
    }

    std::vector<std::string> paths(const std::vector<WatchedFolder*>& folders) const {
        std::vector<std::string> found;
        for (const WatchedFolder* folder : folders)
            found.push_back(tree.pathOf(*folder).substr(3));
        return found;
    }

    WatchTree tree{"/t/"};
    DirtyFolders dirty{tree};
};

TEST_F(DirtyFoldersTest, PagesComeByDepthThenInWalkOrder) {
    for (const char* path : {"a b/x/", "a/x/", "B/", "a/", "a b/", "a/x/deep/", "c/"})
        dirty.rebuildPage(add(path));
    dirty.rebuildPage(tree.root());
    EXPECT_EQ(
        paths(dirty.pagesInOrder(DirtyFolders::Depth::DeepFirst)),
        (std::vector<std::string>{"a/x/deep/", "a/x/", "a b/x/", "a/", "a b/", "B/", "c/", ""}));
    EXPECT_EQ(
        paths(dirty.pagesInOrder(DirtyFolders::Depth::ShallowFirst)),
        (std::vector<std::string>{"", "a/", "a b/", "B/", "c/", "a/x/", "a b/x/", "a/x/deep/"}));
}

TEST_F(DirtyFoldersTest, AForgottenFolderLeavesEveryListAndIsNotTakenAgain) {
    WatchedFolder& kept = add("a/");
    WatchedFolder& gone = add("b/");
    for (WatchedFolder* folder : {&kept, &gone}) {
        dirty.relist(*folder);
        dirty.rebuildPage(*folder);
    }
    const auto listings = dirty.listingsInOrder();
    dirty.forget(gone);
    EXPECT_EQ(paths(dirty.pagesInOrder(DirtyFolders::Depth::DeepFirst)),
              std::vector<std::string>{"a/"});
    // A list handed out before the folder went still names it; taking it says it went.
    ASSERT_EQ(paths(listings), (std::vector<std::string>{"a/", "b/"}));
    EXPECT_TRUE(dirty.takeListing(kept));
    EXPECT_FALSE(dirty.takeListing(gone));
    EXPECT_FALSE(dirty.takeListing(kept)); // taken once only
}

} // namespace
} // namespace brevlane
