#include "TempDir.h"
#include "core/platform/PosixFileSystem.h"
#include "core/run/Run.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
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
    bool readyToPlace(PendingFile& file) override { return real.readyToPlace(file); }
    std::size_t pendingRoom() const override { return real.pendingRoom(); }

    PosixFileSystem real;
};

// This machine's file system, noting which pages were written ahead of their turn and which
// thread put each in place; it can fail one folder's page as it is written, or as it is put
// in place (late, so that a walk that does not wait for it is at a later turn by then).
class NotingFileSystem final : public DiskFileSystem {
public:
    std::expected<std::unique_ptr<PendingFile>, Failure>
    writeBeside(const std::string& folder, const std::string& leaf, std::string_view bytes,
                std::unique_ptr<HeldFolder> held, bool listedWithout) override {
        if (folder == failWriteAt) return std::unexpected(failure(folder + leaf, writeError));
        {
            const std::lock_guard lock(mutex);
            ahead.insert(folder);
            if (ahead.size() > roomFor)
                return std::unexpected(Failure{FailureKind::Other, folder + leaf, ENOSPC});
        }
        auto written = real.writeBeside(folder, leaf, bytes, std::move(held), listedWithout);
        if (written) {
            const std::lock_guard lock(mutex);
            folderOf[written->get()] = folder;
        }
        return written;
    }
    std::expected<void, Failure> replaceFiles(const std::vector<FileWrite>& writes,
                                              ReplaceMode mode) override {
        for (const FileWrite& write : writes) {
            if (write.folder == failWriteAt)
                return std::unexpected(failure(write.folder + write.leaf, writeError));
            if (write.folder == failPlaceAt) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return std::unexpected(failure(write.folder + write.leaf, placeError));
            }
        }
        return real.replaceFiles(writes, mode);
    }
    std::expected<void, Failure> putInPlace(PendingFile& file) override {
        std::string folder;
        {
            const std::lock_guard lock(mutex);
            folder = folderOf[&file];
        }
        if (std::this_thread::get_id() != walkThread) ++placedElsewhere;
        ++placing;
        const bool fails = !failPlaceAt.empty() && folder == failPlaceAt;
        std::this_thread::sleep_for(fails ? std::chrono::milliseconds(20) : placeTakes);
        auto placed = fails ? std::expected<void, Failure>(
                                  std::unexpected(failure(folder + "index.html", placeError)))
                            : real.putInPlace(file);
        --placing;
        return placed;
    }

    static Failure failure(const std::string& path, int error) {
        return Failure{error == ENOENT   ? FailureKind::PathNotFound
                       : error == EACCES ? FailureKind::PermissionDenied
                                         : FailureKind::Other,
                       path, error};
    }

    std::mutex mutex;
    std::set<std::string> ahead;    // folders whose page was written beside it before its turn
    std::size_t roomFor = SIZE_MAX; // pages written ahead before the disk is full
    std::map<const PendingFile*, std::string> folderOf;
    std::string failWriteAt; // the folder whose page cannot be written, with `writeError`
    int writeError = 0;
    // The folder whose page cannot be put in place (nor written at its turn), with `placeError`.
    std::string failPlaceAt;
    int placeError = 0;
    std::chrono::microseconds placeTakes{0};
    const std::thread::id walkThread = std::this_thread::get_id();
    std::atomic<int> placedElsewhere = 0; // pages put in place on another thread than the walk's
    std::atomic<int> placing = 0;         // pages being put in place now
};

// Tells of each folder's turn; can ask the run to stop at a given one.
class Turns final : public RunEvents {
public:
    void folderVisited(const std::string& folder) override {
        visited.push_back(folder);
        told.push_back("visited " + folder);
        if (folder == cancelAt) cancel = true;
        if (folder == otherRunAt && otherRun) otherRun();
        if (onVisit) onVisit(folder);
    }
    void pageNotWritten(const Failure& failure) override {
        notWritten.push_back(failure.path);
        told.push_back("not written " + failure.path);
    }
    void runStopped(RunAlert, const Failure& failure) override {
        stoppedAt = failure.path;
        told.push_back("stopped " + failure.path);
    }

    std::vector<std::string> visited;
    std::vector<std::string> notWritten;
    std::vector<std::string> told; // all of the above, as it came
    std::function<void(const std::string&)> onVisit;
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

    // The folders, relative to the tree, in walk order.
    static std::vector<std::string> walkOrder() {
        std::vector<std::string> order{""};
        for (const char* top : {"a/", "b/", "c/", "d/"}) {
            order.emplace_back(top);
            for (int i = 0; i < 4; ++i)
                order.push_back(std::string(top) + std::to_string(i) + "/");
        }
        return order;
    }
    // The folders before `folder` in walk order, and the one just after it.
    static std::set<std::string> before(const std::string& folder) {
        const auto order = walkOrder();
        return {order.begin(), std::ranges::find(order, folder)};
    }
    static std::string after(const std::string& folder) {
        const auto order = walkOrder();
        const auto at = std::ranges::find(order, folder);
        return at + 1 == order.end() ? std::string() : *(at + 1);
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

TEST_P(PagesWrittenAheadTest,
       PagesGoIntoPlaceOnTheHelpersYetEachFolderIsToldWithNothingAfterItsNext) {
    // Slow enough that a helper is free to take the pages handed to it.
    files.placeTakes = std::chrono::microseconds(500);
    Turns turns;
    std::vector<std::string> problems;
    turns.onVisit = [&](const std::string& folder) {
        const std::string relative = folder.substr(dir.path().size());
        if (files.placing != 0) problems.push_back("a page went into place while told " + relative);
        std::set<std::string> allowed = before(relative);
        allowed.insert(relative);
        allowed.insert(after(relative));
        for (const std::string& paged : withPage())
            if (!allowed.contains(paged)) problems.push_back(paged + " in place at " + relative);
    };
    ASSERT_EQ(run(turns), RunOutcome::Done) << turns.stoppedAt;
    EXPECT_EQ(problems, std::vector<std::string>{});
    std::vector<std::string> expected;
    for (const std::string& folder : walkOrder())
        expected.push_back(dir / folder);
    EXPECT_EQ(turns.visited, expected);
    EXPECT_EQ(withPage().size(), 21u);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    if (jobs() > 1) {
        EXPECT_GT(files.placedElsewhere.load(), 0)
            << "every page went into place on the walk's thread";
    } else {
        EXPECT_EQ(files.placedElsewhere.load(), 0);
    }
}

TEST_P(PagesWrittenAheadTest, PagesPutInPlaceOnTheHelpersAreTheOnesOneThreadWritesInTurn) {
    Turns turns;
    ASSERT_EQ(run(turns), RunOutcome::Done);
    std::map<std::string, std::string> pages;
    for (const std::string& folder : withPage())
        pages[folder] = testing::readFile(dir / (folder + "index.html"));
    ASSERT_EQ(pages.size(), 21u);

    for (const std::string& folder : withPage())
        fs::remove(dir / (folder + "index.html"));
    RunSettings settings;
    settings.Address = dir.path();
    brevlane::Run alone(files.real, clock, PageSettings{}, settings, 1);
    alone.pendingLimit = 0;
    Turns inTurn;
    ASSERT_EQ(alone.execute(inTurn), RunOutcome::Done);
    for (const auto& [folder, text] : pages)
        EXPECT_EQ(testing::readFile(dir / (folder + "index.html")), text) << folder;
    EXPECT_EQ(inTurn.told, turns.told);
}

TEST_P(PagesWrittenAheadTest, APageThatCannotBePutInPlaceIsToldAtItsFoldersTurn) {
    // A front end names the failure after the folder last told of; one that stops the run is
    // the last thing told, and nothing after the next folder is in place.
    const struct {
        int error;
        RunOutcome outcome;
        const char* told; // right after the folder's visit
    } cases[] = {{ENOSPC, RunOutcome::Done, "not written "},
                 {ENOENT, RunOutcome::Stopped, "stopped "},
                 {EACCES, RunOutcome::Stopped, "stopped "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        for (const std::string& folder : withPage())
            fs::remove(dir / (folder + "index.html"));
        files.failPlaceAt = dir / "b/1/";
        files.placeError = c.error;
        Turns turns;
        ASSERT_EQ(run(turns), c.outcome) << turns.stoppedAt;
        const auto at = std::ranges::find(turns.told, "visited " + files.failPlaceAt);
        ASSERT_NE(at, turns.told.end());
        ASSERT_NE(at + 1, turns.told.end());
        EXPECT_EQ(*(at + 1), c.told + files.failPlaceAt + "index.html");
        const std::set<std::string> paged = withPage();
        EXPECT_FALSE(paged.contains("b/1/"));
        if (c.outcome == RunOutcome::Done) {
            EXPECT_EQ(turns.visited.size(), 21u);
            EXPECT_EQ(paged.size(), 20u);
        } else {
            EXPECT_EQ(at + 2, turns.told.end());
            std::set<std::string> allowed = before("b/1/");
            for (const std::string& folder : allowed)
                EXPECT_TRUE(paged.contains(folder)) << folder;
            allowed.insert("b/2/");
            for (const std::string& folder : paged)
                EXPECT_TRUE(allowed.contains(folder)) << folder;
        }
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
}

TEST_P(PagesWrittenAheadTest, APageThatCannotBeWrittenHasNothingAfterItPutInPlace) {
    // Whether written ahead or at its turn, the page's failure comes before its rename: every
    // page before it is in place, and none after it when the run stops.
    const struct {
        int error;
        RunOutcome outcome;
    } cases[] = {
        {EACCES, RunOutcome::Stopped}, {ENOENT, RunOutcome::Stopped}, {EIO, RunOutcome::Done}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        for (const std::string& folder : withPage())
            fs::remove(dir / (folder + "index.html"));
        files.failWriteAt = dir / "b/2/";
        files.writeError = c.error;
        Turns turns;
        ASSERT_EQ(run(turns), c.outcome);
        std::set<std::string> expected = before("b/2/");
        if (c.outcome == RunOutcome::Stopped) {
            EXPECT_EQ(turns.stoppedAt, files.failWriteAt + "index.html");
            EXPECT_EQ(turns.told.back(), "stopped " + files.failWriteAt + "index.html");
        } else {
            EXPECT_EQ(turns.notWritten, std::vector<std::string>{files.failWriteAt + "index.html"});
            for (const std::string& folder : walkOrder())
                if (folder != "b/2/") expected.insert(folder);
        }
        EXPECT_EQ(withPage(), expected);
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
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
    bool readyToPlace(PendingFile& file) override {
        auto* counted = dynamic_cast<Counted*>(&file);
        return counted != nullptr && real.readyToPlace(*counted->file);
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

INSTANTIATE_TEST_SUITE_P(Jobs, OpenFileLimitTest, ::testing::Values(1u, 2u, 4u, 8u, 16u));

} // namespace
} // namespace brevlane
