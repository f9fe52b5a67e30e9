#include "TempDir.h"
#include "core/platform/PosixFileSystem.h"
#include "core/run/Run.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tuple>

namespace brevlane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// This machine's file system, every call passed on; the fakes below change one or two.
class DiskFileSystem : public FileSystem {
public:
    std::expected<FolderEntries, Failure> readFolder(const std::string& folder) override {
        return real.readFolder(folder);
    }
    std::expected<std::optional<Entry>, Failure> readEntry(const std::string& folder,
                                                           const std::string& leaf) override {
        return real.readEntry(folder, leaf);
    }
    std::expected<std::vector<ListedName>, Failure> listNames(const std::string& folder) override {
        return real.listNames(folder);
    }
    std::expected<std::vector<std::string>, Failure>
    listSubfolders(const std::string& folder) override {
        return real.listSubfolders(folder);
    }
    bool fileExists(const std::string& path) override { return real.fileExists(path); }
    std::expected<std::string, Failure> readFile(const std::string& path) override {
        return real.readFile(path);
    }
    void enterTree(const std::string& root) override { real.enterTree(root); }
    void leaveTree() override { real.leaveTree(); }
    std::expected<void, Failure> replaceFiles(const std::vector<FileWrite>& files,
                                              ReplaceMode mode) override {
        return real.replaceFiles(files, mode);
    }
    std::expected<bool, Failure> holdsExactly(const std::string& folder, const std::string& leaf,
                                              std::string_view bytes) override {
        return real.holdsExactly(folder, leaf, bytes);
    }
    std::expected<HeldListing, Failure> readAndHold(const std::string& folder,
                                                    const HeldFolder* parent) override {
        return real.readAndHold(folder, parent);
    }
    std::expected<std::unique_ptr<PendingFile>, Failure>
    writeBeside(const std::string& folder, const std::string& leaf, std::string_view bytes,
                std::unique_ptr<HeldFolder> held, bool listedWithout) override {
        return real.writeBeside(folder, leaf, bytes, std::move(held), listedWithout);
    }
    std::expected<bool, Failure> holdsExactlyIn(const HeldFolder& held, const std::string& folder,
                                                const std::string& leaf,
                                                std::string_view bytes) override {
        return real.holdsExactlyIn(held, folder, leaf, bytes);
    }
    std::expected<void, Failure> putInPlace(PendingFile& file) override {
        return real.putInPlace(file);
    }
    std::size_t pendingRoom() const override { return real.pendingRoom(); }

    PosixFileSystem real;
};

// This machine's file system, noting which pages were written ahead of their turn.
class NotingFileSystem final : public DiskFileSystem {
public:
    std::expected<std::unique_ptr<PendingFile>, Failure>
    writeBeside(const std::string& folder, const std::string& leaf, std::string_view bytes,
                std::unique_ptr<HeldFolder> held, bool listedWithout) override {
        {
            const std::lock_guard lock(mutex);
            ahead.insert(folder);
            if (ahead.size() > roomFor)
                return std::unexpected(Failure{FailureKind::Other, folder + leaf, ENOSPC});
        }
        return real.writeBeside(folder, leaf, bytes, std::move(held), listedWithout);
    }

    std::mutex mutex;
    std::set<std::string> ahead;    // folders whose page was written beside it before its turn
    std::size_t roomFor = SIZE_MAX; // pages written ahead before the disk is full
};

// Tells of each folder's turn; can ask the run to stop at a given one.
class Turns final : public RunEvents {
public:
    void folderVisited(const std::string& folder) override {
        visited.push_back(folder);
        if (folder == cancelAt) cancel = true;
        if (folder == otherRunAt && otherRun) otherRun();
    }
    void pageNotWritten(const Failure& failure) override { notWritten.push_back(failure.path); }
    void runStopped(RunAlert, const Failure& failure) override { stoppedAt = failure.path; }

    std::vector<std::string> visited;
    std::vector<std::string> notWritten;
    std::string cancelAt;
    std::string otherRunAt; // where `otherRun` is called, once the walk has reached it
    std::function<void()> otherRun;
    std::string stoppedAt;
    std::atomic<bool> cancel = false;
};

// A tree of 4 x 4 folders with a file each, whose pages are written in the order a/, a/0/ ...
// d/3/: the deepest folders are built, and written beside their pages, long before their turn.
// Run with so many jobs, and room for so many pages to wait at once: with room for all, the
// scan writes every page ahead; with room for a few, most are written while earlier ones are
// put in place.
class PagesWrittenAheadTest : public ::testing::TestWithParam<std::tuple<unsigned, std::size_t>> {
protected:
    PagesWrittenAheadTest() {
        for (const char* top : {"a", "b", "c", "d"})
            for (int i = 0; i < 4; ++i) {
                const std::string folder = std::string(top) + "/" + std::to_string(i);
                dir.makeFolder(folder);
                dir.writeFile(folder + "/f", "file");
            }
    }

    RunOutcome run(Turns& turns) {
        RunSettings settings;
        settings.Address = dir.path();
        brevlane::Run walk(files, clock, PageSettings{}, settings, jobs());
        walk.pendingLimit = room();
        return walk.execute(turns, &turns.cancel);
    }

    // The folders, relative to the tree, that hold a page, and every temporary file left.
    std::set<std::string> withPage() const {
        std::set<std::string> found;
        for (const auto& item : fs::recursive_directory_iterator(dir.path()))
            if (item.path().filename() == "index.html")
                found.insert((item.path().parent_path().string() + "/").substr(dir.path().size()));
        return found;
    }
    std::vector<std::string> leftovers() const {
        std::vector<std::string> found;
        for (const auto& item : fs::recursive_directory_iterator(dir.path()))
            if (item.path().filename().string().starts_with(".brevlane-"))
                found.push_back(item.path().string());
        return found;
    }

    static unsigned jobs() { return std::get<0>(GetParam()); }
    static std::size_t room() { return std::get<1>(GetParam()); }
    static bool roomForAll() { return room() == SIZE_MAX; }

    TempDir dir;
    NotingFileSystem files;
    SystemClock clock;
};

TEST_P(PagesWrittenAheadTest, AFailureTakesBackEveryPageWrittenAheadAfterIt) {
    ASSERT_GT(files.pendingRoom(), 20u) << "the process may not open enough files";
    dir.writeFile("b/2/index.html", "protected");
    ASSERT_EQ(::chmod((dir / "b/2/index.html").c_str(), 0444), 0);

    Turns turns;
    EXPECT_EQ(run(turns), RunOutcome::Stopped);
    EXPECT_EQ(turns.stoppedAt, dir / "b/2/index.html");
    // Folders after it were written ahead, and none of them got its page.
    if (roomForAll()) {
        EXPECT_TRUE(files.ahead.contains(dir / "d/3/"));
    }
    EXPECT_EQ(withPage(), (std::set<std::string>{"", "a/", "a/0/", "a/1/", "a/2/", "a/3/", "b/",
                                                 "b/0/", "b/1/", "b/2/"}));
    EXPECT_EQ(testing::readFile(dir / "b/2/index.html"), "protected");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_P(PagesWrittenAheadTest, AStoppedRunLeavesNoTemporaryFile) {
    Turns turns;
    turns.cancelAt = dir / "a/1/";
    EXPECT_EQ(run(turns), RunOutcome::Cancelled);
    EXPECT_EQ(withPage(), (std::set<std::string>{"", "a/", "a/0/", "a/1/"}));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_P(PagesWrittenAheadTest, PagesWrittenAheadAreTheOnesWrittenInTurn) {
    Turns turns;
    ASSERT_EQ(run(turns), RunOutcome::Done);
    std::map<std::string, std::string> ahead;
    for (const std::string& folder : withPage())
        ahead[folder] = testing::readFile(dir / (folder + "index.html"));
    ASSERT_EQ(ahead.size(), 21u);
    if (roomForAll()) {
        EXPECT_EQ(files.ahead.size(), 21u);
    }

    for (const std::string& folder : withPage())
        fs::remove(dir / (folder + "index.html"));
    RunSettings settings;
    settings.Address = dir.path();
    brevlane::Run walk(files.real, clock, PageSettings{}, settings, jobs());
    walk.pendingLimit = 0;
    Turns inTurn;
    ASSERT_EQ(walk.execute(inTurn), RunOutcome::Done);
    for (const auto& [folder, text] : ahead)
        EXPECT_EQ(testing::readFile(dir / (folder + "index.html")), text) << folder;
    EXPECT_EQ(inTurn.visited, turns.visited);
}

TEST_P(PagesWrittenAheadTest, ADiskTooFullToWriteAheadHasThePagesWrittenInTurn) {
    files.roomFor = 5;
    Turns turns;
    ASSERT_EQ(run(turns), RunOutcome::Done);
    EXPECT_EQ(withPage().size(), 21u);
    EXPECT_EQ(turns.stoppedAt, "");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_P(PagesWrittenAheadTest, ADeepChainStaysWithinTheOpenFileLimit) {
    // Deeper than the folders a scan holds open and than the pages the limit lets wait.
    constexpr int depth = 1000;
    std::string chain;
    for (int level = 0; level < depth; ++level) {
        chain += "z/";
        ASSERT_EQ(::mkdir((dir / chain).c_str(), 0755), 0) << level;
    }
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    struct rlimit low = before;
    low.rlim_cur = std::min<rlim_t>(before.rlim_cur, 1024);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    Turns turns;
    const RunOutcome outcome = run(turns);
    ::setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_EQ(outcome, RunOutcome::Done) << turns.stoppedAt;
    EXPECT_EQ(withPage().size(), 21u + depth);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_P(PagesWrittenAheadTest, AnotherRunMeanwhileLeavesThePagesWaitingInPlace) {
    // With the walk at a/1/, the pages after it wait beside their targets (as many as the room
    // lets): a whole run over the same tree then must not take them for stale.
    Turns turns;
    turns.otherRunAt = dir / "a/1/";
    std::vector<std::string> waiting;
    turns.otherRun = [&] {
        waiting = leftovers();
        RunSettings settings;
        settings.Address = dir.path();
        PosixFileSystem own;
        brevlane::Run other(own, clock, PageSettings{}, settings, jobs());
        Turns otherTurns;
        EXPECT_EQ(other.execute(otherTurns), RunOutcome::Done);
        EXPECT_EQ(otherTurns.notWritten, std::vector<std::string>{});
        // The helpers may have written more meanwhile; none of those waiting went.
        for (const std::string& file : waiting)
            EXPECT_TRUE(fs::exists(file)) << file;
    };
    ASSERT_EQ(run(turns), RunOutcome::Done) << turns.stoppedAt;
    if (jobs() > 1 || roomForAll()) {
        EXPECT_FALSE(waiting.empty()) << "no page was waiting when the other run came";
    }
    EXPECT_EQ(turns.notWritten, std::vector<std::string>{});
    EXPECT_EQ(withPage().size(), 21u);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(JobsAndRoom, PagesWrittenAheadTest,
                         ::testing::Combine(::testing::Values(1u, 2u, 4u, 8u, 16u),
                                            ::testing::Values(SIZE_MAX, std::size_t{3})));

// Far more folders than descriptors: the pages that may wait, the folders the scan holds and
// the ones the walk reaches all come out of a soft limit of 256.
class OpenFileLimitTest : public ::testing::TestWithParam<unsigned> {};

// `tops` folders of `below` empty folders each.
void makeWideTree(const TempDir& dir, int tops, int below) {
    for (int top = 0; top < tops; ++top) {
        const std::string folder = dir / std::to_string(top);
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        for (int i = 0; i < below; ++i)
            ASSERT_EQ(::mkdir((folder + "/" + std::to_string(i)).c_str(), 0755), 0);
    }
}

// A whole run of the tree at `top` on `jobs` threads with a soft open-file limit of 256.
void runUnderALimitOf256(FileSystem& files, const std::string& top, unsigned jobs) {
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    struct rlimit low = before;
    low.rlim_cur = std::min<rlim_t>(before.rlim_cur, 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    RunSettings settings;
    settings.Address = top;
    SystemClock clock;
    brevlane::Run walk(files, clock, PageSettings{}, settings, jobs);
    Turns turns;
    const RunOutcome outcome = walk.execute(turns);
    ::setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_EQ(outcome, RunOutcome::Done) << turns.stoppedAt;
    EXPECT_EQ(turns.notWritten, std::vector<std::string>{});
}

void expectEveryPageAndNoTemporary(const TempDir& dir, int tops, int below) {
    std::size_t pages = 0, temporary = 0;
    for (const auto& item : fs::recursive_directory_iterator(dir.path())) {
        const std::string name = item.path().filename().string();
        pages += name == "index.html";
        temporary += name.starts_with(".brevlane-");
    }
    EXPECT_EQ(pages, 1u + static_cast<std::size_t>(tops) + static_cast<std::size_t>(tops * below));
    EXPECT_EQ(temporary, 0u);
}

TEST_P(OpenFileLimitTest, TwentyThousandFoldersUnderALimitOf256GetEveryPage) {
    TempDir dir;
    constexpr int tops = 20, below = 1000;
    makeWideTree(dir, tops, below);
    PosixFileSystem files;
    runUnderALimitOf256(files, dir.path(), GetParam());
    expectEveryPageAndNoTemporary(dir, tops, below);
}

// This machine's file system, counting the pages that wait beside their targets at once.
class CountingFileSystem final : public DiskFileSystem {
public:
    std::expected<std::unique_ptr<PendingFile>, Failure>
    writeBeside(const std::string& folder, const std::string& leaf, std::string_view bytes,
                std::unique_ptr<HeldFolder> held, bool listedWithout) override {
        auto pending = real.writeBeside(folder, leaf, bytes, std::move(held), listedWithout);
        if (!pending) return std::unexpected(pending.error());
        return std::make_unique<Counted>(std::move(*pending), *this);
    }
    std::expected<void, Failure> putInPlace(PendingFile& file) override {
        auto* counted = dynamic_cast<Counted*>(&file);
        if (counted == nullptr) return std::unexpected(foreignPendingFile());
        return real.putInPlace(*counted->file);
    }
    std::atomic<std::size_t> waiting = 0;
    std::atomic<std::size_t> mostWaiting = 0;

private:
    struct Counted final : PendingFile {
        Counted(std::unique_ptr<PendingFile> f, CountingFileSystem& o)
            : file(std::move(f)), owner(o) {
            const std::size_t now = ++owner.waiting;
            std::size_t most = owner.mostWaiting.load();
            while (now > most && !owner.mostWaiting.compare_exchange_weak(most, now)) {
            }
        }
        ~Counted() override { --owner.waiting; }
        std::unique_ptr<PendingFile> file;
        CountingFileSystem& owner;
    };
};

TEST_P(OpenFileLimitTest, MorePagesWaitThanTheOpenFileLimitAllowsDescriptors) {
    TempDir dir;
    constexpr int tops = 4, below = 250;
    makeWideTree(dir, tops, below);
    CountingFileSystem files;
    runUnderALimitOf256(files, dir.path(), GetParam());
    // The scan builds the deepest pages first and the root's last: all of them wait for it.
    EXPECT_GT(files.mostWaiting.load(), 256u);
    EXPECT_EQ(files.waiting.load(), 0u);
    expectEveryPageAndNoTemporary(dir, tops, below);
}

INSTANTIATE_TEST_SUITE_P(Jobs, OpenFileLimitTest, ::testing::Values(1u, 16u));

} // namespace
} // namespace brevlane
