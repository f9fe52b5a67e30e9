#include "core/watch/WatchTree.h"

#include <cerrno>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace brevlane {
namespace {

// root/p/q/r and root/s, each folder with one byte of its own.
class WatchTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        WatchedFolder& p = tree.addChild(tree.root(), "p");
        WatchedFolder& q = tree.addChild(p, "q");
        WatchedFolder& r = tree.addChild(q, "r");
        WatchedFolder& s = tree.addChild(tree.root(), "s");
        for (WatchedFolder* folder : {&tree.root(), &p, &q, &r, &s})
            tree.setOwn(*folder, 1, TreeScan::noTime, std::nullopt, ignoreTotals);
    }

    // The folder at a path of names below the top ("" for the top).
    WatchedFolder& at(const std::string& path) {
        WatchedFolder* folder = &tree.root();
        std::size_t from = 0;
        while (from < path.size()) {
            const std::size_t slash = path.find('/', from);
            const std::size_t end = slash == std::string::npos ? path.size() : slash;
            folder = folder->children.at(path.substr(from, end - from)).get();
            from = end + 1;
        }
        return *folder;
    }

    WatchTree tree{"/t/"};
    const WatchTree::TotalChanged ignoreTotals = [](WatchedFolder&) {};
    std::vector<int> forgottenWatches;
    const WatchTree::Forgetting recordForgotten = [this](WatchedFolder& folder) {
        forgottenWatches.push_back(folder.watch);
    };
};

struct MoveCase {
    const char* name;
    const char* from; // the moving folder's parent
    const char* child;
    const char* to;
    bool allowed;
    const char* movedPath; // where the moving folder is once the move is done or refused
    const char* weighed;   // a folder whose total shows where the bytes went
    std::uint64_t weight;
};

const MoveCase moveCases[] = {
    {"into_a_sibling", "", "p", "s", true, "/t/s/p/", "s", 4},
    {"up_to_the_top", "p/q", "r", "", true, "/t/r/", "p", 2},
    {"into_itself", "", "p", "p", false, "/t/p/", "p", 3},
    {"into_its_subfolder", "", "p", "p/q", false, "/t/p/", "p", 3},
    {"into_its_deepest_folder", "", "p", "p/q/r", false, "/t/p/", "p", 3},
};

void PrintTo(const MoveCase& move, std::ostream* out) {
    *out << move.name;
}

class WatchTreeMoveTest : public WatchTreeTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(WatchTreeMoveTest, NoFolderBecomesItsOwnDescendant) {
    const MoveCase& move = GetParam();
    WatchedFolder& moving = *at(move.from).children.at(move.child);
    EXPECT_EQ(tree.moveChild(at(move.from), move.child, at(move.to), move.child, recordForgotten,
                             ignoreTotals),
              move.allowed);
    EXPECT_EQ(tree.pathOf(moving), move.movedPath);
    EXPECT_EQ(tree.folderCount(), 5u);
    EXPECT_EQ(tree.root().subtreeBytes, 5u); // no loop ran up the parents
    EXPECT_EQ(at(move.weighed).subtreeBytes, move.weight);
}

INSTANTIATE_TEST_SUITE_P(Moves, WatchTreeMoveTest, ::testing::ValuesIn(moveCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Where a size's first problem lies: the top's own unreadable entry, or one in a subfolder
// ("" for none), and the subfolders that hold a problem of their own.
struct ProblemCase {
    const char* name;
    const char* ownUnreadable;            // the top's first unreadable entry, "" for none
    std::vector<const char*> withProblem; // subfolders of the top with an unreadable entry
    const char* expected;                 // the path the first problem names
};

const ProblemCase problemCases[] = {
    {"own_entry_before_a_subfolder", "b.txt", {"c"}, "/t/b.txt"},
    {"subfolder_before_the_own_entry", "d.txt", {"c"}, "/t/c/bad"},
    // Listing order is by the upper-cased name, not by bytes: "B" sorts after "a".
    {"by_the_upper_cased_name", "a.txt", {"B"}, "/t/a.txt"},
    {"upper_case_subfolder_after_a_lower_case_entry", "c.txt", {"B"}, "/t/B/bad"},
    // Of two subfolders, the one listed first, whatever order their names have as bytes.
    {"first_listed_subfolder", "", {"B", "a"}, "/t/a/bad"},
    {"only_a_subfolder", "", {"z"}, "/t/z/bad"},
};

void PrintTo(const ProblemCase& problem, std::ostream* out) {
    *out << problem.name;
}

class WatchTreeProblemTest : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(WatchTreeProblemTest, TheFirstProblemIsTheFirstInListingOrder) {
    const ProblemCase& problem = GetParam();
    const WatchTree::TotalChanged ignoreTotals = [](WatchedFolder&) {};
    WatchTree tree("/t/");
    const auto unreadable = [&](WatchedFolder& folder, const std::string& name) {
        Entry entry;
        entry.name = name;
        entry.unreadable = EntryProblem{FailureKind::PermissionDenied, EACCES};
        folder.listed = true;
        folder.firstUnreadable = entry;
        tree.setOwn(folder, 0, TreeScan::noTime, unreadableFailure(tree.pathOf(folder), entry), ignoreTotals);
    };
    for (const char* name : problem.withProblem)
        unreadable(tree.addChild(tree.root(), name), "bad");
    tree.addChild(tree.root(), "0-clean"); // listed first, with nothing wrong
    if (*problem.ownUnreadable != '\0') unreadable(tree.root(), problem.ownUnreadable);

    const auto first = tree.firstProblem(tree.root());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->path, problem.expected);
}

INSTANTIATE_TEST_SUITE_P(Orders, WatchTreeProblemTest, ::testing::ValuesIn(problemCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(WatchTreeTest, AFolderThatCannotBeListedIsItsOwnFirstProblem) {
    const Failure denied{FailureKind::PermissionDenied, "/t/p/q/", EACCES};
    at("p/q").listed = false;
    tree.setOwn(at("p/q"), 0, TreeScan::noTime, denied, ignoreTotals);
    ASSERT_TRUE(tree.firstProblem(tree.root()).has_value());
    EXPECT_EQ(tree.firstProblem(tree.root())->path, "/t/p/q/");
    EXPECT_FALSE(tree.firstProblem(at("s")).has_value());
}

TEST_F(WatchTreeTest, AWatchHandedToTheSameFolderElsewhereIsNotTakenOffWithTheOldPlace) {
    // The system gives a folder's watch again when the folder is watched at its new place.
    tree.setWatch(at("p/q"), 7);
    tree.setWatch(at("p/q/r"), 8);
    WatchedFolder& newPlace = tree.addChild(at("s"), "q");
    tree.setWatch(newPlace, 7);
    EXPECT_EQ(tree.byWatch(7), &newPlace);
    EXPECT_EQ(at("p/q").watch, -1);
    EXPECT_EQ(tree.watchCount(), 2u);

    tree.removeChild(at("p"), "q", recordForgotten, ignoreTotals);
    // The old place's subfolder still held its own watch; the moved folder's stays.
    EXPECT_EQ(forgottenWatches, (std::vector<int>{-1, 8}));
    EXPECT_EQ(tree.byWatch(7), &newPlace);
    EXPECT_EQ(tree.byWatch(8), nullptr);
    EXPECT_EQ(tree.watchCount(), 1u);
}

} // namespace
} // namespace brevlane
