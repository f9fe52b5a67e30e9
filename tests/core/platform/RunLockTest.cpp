#include "TempDir.h"
#include "core/platform/PosixFileSystem.h"
#include "core/platform/TemporaryName.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace brevlane {
namespace {

using testing::readFile;
using testing::TempDir;
namespace fs = std::filesystem;

int openDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& item : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// The leaf names of the files this process holds open.
std::vector<std::string> openFileNames() {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const fs::path target = fs::read_symlink(item.path(), error);
        if (!error) names.push_back(target.filename().string());
    }
    return names;
}

// The names of the temporary and run files in `folder`.
std::vector<std::string> ownFilesIn(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& item : fs::directory_iterator(folder)) {
        const std::string name = item.path().filename().string();
        if (isTemporaryName(name) || isRunFileName(name)) found.push_back(name);
    }
    std::ranges::sort(found);
    return found;
}

TEST(TemporaryNames, BothKindsAreKnownWithTheirKeyAndOnlyARunsWithItsDepth) {
    const std::uint64_t key = 0x0123456789abcdefu;
    struct Case {
        std::string name;
        bool temporary;
        std::optional<std::uint32_t> depth;
    };
    const std::vector<Case> cases = {
        {temporaryName(key, 5), true, std::nullopt},
        {runTemporaryName(key, 5, 0), true, 0},
        {runTemporaryName(key, 5, 3), true, 3},
        {runTemporaryName(key, 5, 0xffffffffu), true, 0xffffffffu},
        {".brevlane-0123456789abcdef0000000000000005-.tmp", false, std::nullopt},
        {".brevlane-0123456789abcdef0000000000000005-1ffffffff.tmp", false, std::nullopt},
        {".brevlane-0123456789abcdef0000000000000005-A.tmp", false, std::nullopt},
        {".brevlane-0123456789abcdef0000000000000005+3.tmp", false, std::nullopt},
        {".brevlane-0123456789abcdef000000000000005-3.tmp", false, std::nullopt},
        {runFileName(key), false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isTemporaryName(c.name), c.temporary);
        EXPECT_EQ(temporaryNameDepth(c.name), c.depth);
        EXPECT_EQ(temporaryNameKey(c.name),
                  c.temporary ? std::optional<std::uint64_t>(key) : std::nullopt);
    }
    EXPECT_EQ(runFileName(key), ".brevlane-0123456789abcdef.run");
    EXPECT_TRUE(isRunFileName(runFileName(key)));
    for (const char* other : {".brevlane-0123456789ABCDEF.run", ".brevlane-0123456789abcde.run",
                              ".brevlane-0123456789abcdef.tmp", "brevlane-0123456789abcdef.run"})
        EXPECT_FALSE(isRunFileName(other)) << other;
}

// A page written ahead in a run's tree holds no lock of its own: the run's one lock stands for
// it, so the folder's descriptor is all it may keep.
TEST(RunLock, APageWrittenAheadInATreeHoldsNoLockOfItsOwnAndAnotherRunLeavesIt) {
    TempDir dir;
    dir.makeFolder("a/b");
    dir.writeFile("a/b/index.html", "old");
    const int before = openDescriptors();
    PosixFileSystem writer;
    writer.enterTree(dir.path());
    auto first = static_cast<FileSystem&>(writer).writeBeside(dir / "a/b/", "index.html", "new");
    ASSERT_TRUE(first) << first.error().detail;
    auto second = static_cast<FileSystem&>(writer).writeBeside(dir / "a/", "index.html", "a");
    ASSERT_TRUE(second) << second.error().detail;
    // The run file is held open, and no temporary file.
    const std::vector<std::string> open = openFileNames();
    EXPECT_EQ(
        std::ranges::count_if(open, [](const std::string& name) { return isRunFileName(name); }),
        1);
    for (const std::string& name : open)
        EXPECT_FALSE(isTemporaryName(name)) << name;
    const std::vector<std::string> waiting = ownFilesIn(dir / "a/b/");
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(temporaryNameDepth(waiting.front()), std::optional<std::uint32_t>(2));
    ASSERT_EQ(ownFilesIn(dir.path()).size(), 1u);
    EXPECT_TRUE(isRunFileName(ownFilesIn(dir.path()).front()));

    // Another run over the tree, or over a part of it, lists neither file and removes neither.
    for (const std::string& root : {dir.path(), dir / "a/"}) {
        PosixFileSystem other;
        other.enterTree(root);
        for (const std::string& folder : {dir.path(), dir / "a/", dir / "a/b/"}) {
            if (!folder.starts_with(root)) continue;
            const auto entries = other.readFolder(folder);
            ASSERT_TRUE(entries);
            for (const Entry& entry : *entries)
                EXPECT_FALSE(entry.name.starts_with(".brevlane-")) << entry.name;
        }
        other.leaveTree();
        EXPECT_EQ(ownFilesIn(dir / "a/b/"), waiting);
    }

    ASSERT_TRUE(writer.putInPlace(**first));
    ASSERT_TRUE(writer.putInPlace(**second));
    EXPECT_EQ(readFile(dir / "a/b/index.html"), "new");
    EXPECT_EQ(readFile(dir / "a/index.html"), "a");
    EXPECT_EQ(ownFilesIn(dir / "a/b/"), std::vector<std::string>{});
    first->reset();
    second->reset();
    writer.leaveTree();
    EXPECT_EQ(ownFilesIn(dir.path()), std::vector<std::string>{});
    EXPECT_EQ(openDescriptors(), before);
}

// What a listing does with a run's temporary file, by what it finds where the name says the
// run's lock is.
TEST(RunLock, APageWrittenAheadIsReadyToPlaceUntilItsFolderOrItsFileGoes) {
    const struct {
        const char* what;
        std::function<void(const TempDir&)> meanwhile;
        bool ready;
    } cases[] = {
        {"nothing changed", [](const TempDir&) {}, true},
        {"its folder removed", [](const TempDir& dir) { fs::remove_all(dir / "a/b"); }, false},
        {"its folder moved", [](const TempDir& dir) { fs::rename(dir / "a/b", dir / "moved"); },
         true}, // held open, the page follows its folder, as the rename would
        {"its temporary file removed",
         [](const TempDir& dir) {
             for (const auto& item : fs::directory_iterator(dir / "a/b"))
                 if (item.path().filename().string().starts_with(".brevlane-"))
                     fs::remove(item.path());
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.makeFolder("a/b");
        PosixFileSystem writer;
        writer.enterTree(dir.path());
        auto page = static_cast<FileSystem&>(writer).writeBeside(dir / "a/b/", "index.html", "new");
        ASSERT_TRUE(page) << page.error().detail;
        c.meanwhile(dir);
        EXPECT_EQ(writer.readyToPlace(**page), c.ready);
        EXPECT_EQ(writer.putInPlace(**page).has_value(), c.ready);
        writer.leaveTree();
    }
    // A pending file another file system wrote cannot be told about.
    struct Foreign final : PendingFile {
    } foreign;
    PosixFileSystem writer;
    EXPECT_FALSE(writer.readyToPlace(foreign));
}

TEST(RunLock, ARunsTemporaryFileGoesOnlyWhenItsRunFileIsThereAndUnlocked) {
    const std::uint64_t key = 0xfeedu;
    enum class RunFile { Locked, Unlocked, Missing, AFolder, OneLevelOff };
    struct Case {
        const char* what;
        RunFile runFile;
        bool removed;
    };
    const std::vector<Case> cases = {
        {"its run is alive", RunFile::Locked, false},
        {"its run was killed", RunFile::Unlocked, true},
        {"no run file (moved, or seen from another mount)", RunFile::Missing, false},
        {"a folder of the run file's name", RunFile::AFolder, false},
        {"the run file one level off", RunFile::OneLevelOff, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.makeFolder("x/y");
        const std::string temporary = runTemporaryName(key, 9, 2);
        dir.writeFile("x/y/" + temporary, "page");
        FileDescriptor held;
        switch (c.runFile) {
        case RunFile::Locked:
        case RunFile::Unlocked:
            dir.writeFile(runFileName(key), "");
            if (c.runFile == RunFile::Locked) {
                held = FileDescriptor(::open((dir / runFileName(key)).c_str(), O_RDONLY));
                ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);
            }
            break;
        case RunFile::Missing:
            break;
        case RunFile::AFolder:
            dir.makeFolder(runFileName(key));
            break;
        case RunFile::OneLevelOff:
            dir.writeFile("x/" + runFileName(key), "");
            break;
        }
        PosixFileSystem cleaner;
        cleaner.enterTree(dir / "x/");
        ASSERT_TRUE(cleaner.readFolder(dir / "x/y/"));
        cleaner.leaveTree();
        EXPECT_EQ(fs::exists(dir / ("x/y/" + temporary)), !c.removed);
        // A run file is its own run's to remove.
        if (c.runFile == RunFile::Unlocked) {
            EXPECT_TRUE(fs::exists(dir / runFileName(key)));
        }
    }
}

// A killed run's pages are left behind; the next run over the tree takes them away, and a
// user's file of a name near ours stays.
TEST(RunLock, ARunAfterAKilledOneRemovesItsPagesAndNoUsersFile) {
    TempDir dir;
    dir.makeFolder("a/b");
    const std::uint64_t key = 0xdeadu;
    dir.writeFile(runFileName(key), "");
    const std::vector<std::string> stale = {runTemporaryName(key, 1, 0),
                                            "a/" + runTemporaryName(key, 2, 1),
                                            "a/b/" + runTemporaryName(key, 3, 2)};
    const std::vector<std::string> users = {"a/.brevlane-000000000000dead0000000000000002-.tmp",
                                            "a/b/.brevlane-dead.run",
                                            "a/.brevlane-000000000000dead.run.txt"};
    for (const std::string& name : stale)
        dir.writeFile(name, "page");
    for (const std::string& name : users)
        dir.writeFile(name, "mine");
    PosixFileSystem next;
    next.enterTree(dir.path());
    for (const char* folder : {"", "a/", "a/b/"})
        ASSERT_TRUE(next.readFolder(dir / folder));
    next.leaveTree();
    for (const std::string& name : stale)
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    for (const std::string& name : users)
        EXPECT_EQ(readFile(dir / name), "mine") << name;
}

// A killed run's pages are all removed when several threads list their folders at once: one
// thread looking at the run file does not make it look alive to the others.
TEST(RunLock, ThreadsListingAtOnceRemoveEveryPageOfAKilledRun) {
    TempDir dir;
    const std::uint64_t key = 0xbeefu;
    dir.writeFile(runFileName(key), "");
    constexpr int folders = 64;
    constexpr int pagesEach = 40;
    for (int f = 0; f < folders; ++f) {
        dir.makeFolder("f" + std::to_string(f));
        for (int p = 0; p < pagesEach; ++p)
            dir.writeFile("f" + std::to_string(f) + "/" +
                              runTemporaryName(key, static_cast<std::uint64_t>(p + 1), 1),
                          "page");
    }
    PosixFileSystem next;
    next.enterTree(dir.path());
    std::vector<std::jthread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int f = t; f < folders; f += 8)
                EXPECT_TRUE(next.readFolder(dir / ("f" + std::to_string(f) + "/")));
        });
    threads.clear();
    next.leaveTree();
    for (int f = 0; f < folders; ++f)
        EXPECT_EQ(ownFilesIn(dir / ("f" + std::to_string(f))), std::vector<std::string>{})
            << "f" << f;
}

// The number of folders above is part of a name anyone who can write into the folder can
// choose: one claiming far more than there are is kept, and listing its folder climbs no
// higher than the root (before, each folder claimed cost a lookup: over a minute for this
// one). The wait below only keeps a regression from hanging the tests.
TEST(RunLock, ANameClaimingMoreFoldersAboveThanThereAreIsKeptWithoutClimbingForIt) {
    TempDir dir;
    dir.makeFolder("a");
    const std::string planted = "a/" + runTemporaryName(0x1u, 2, 0xffffffffu);
    dir.writeFile(planted, "not ours to judge");
    // Detached, so that a listing still climbing cannot hold the test program back.
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> listed = answer->get_future();
    std::thread([answer, top = dir.path()] {
        PosixFileSystem next;
        next.enterTree(top);
        const bool read = next.readFolder(top + "a/").has_value();
        next.leaveTree();
        answer->set_value(read);
    }).detach();
    ASSERT_EQ(listed.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "listing the folder climbs once for each folder the name claims";
    EXPECT_TRUE(listed.get());
    EXPECT_EQ(readFile(dir / planted), "not ours to judge");
}

} // namespace
} // namespace brevlane
