#include "FixedClock.h"
#include "RecordingRunView.h"
#include "TempDir.h"
#include "core/platform/PosixFileSystem.h"
#include "core/run/Run.h"

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace brevlane {
namespace {

using testing::FixedClock;
using testing::RecordingRunView;
using testing::RecordingTimer;
using testing::TempDir;

// Runs over trees that change under the run or that are shaped to break it.
class HostileTreeTest : public ::testing::Test {
protected:
    RunOutcome run(const std::string& start) {
        events.clear();
        report.reset();
        RecordingRunView view(events, start);
        view.onVisit = onVisit;
        RunDriver driver({fs, clock, view, view, timer, page, settings, report});
        driver.setOptions({.jobs = jobs});
        return driver.CreateFiles();
    }
    std::size_t reportLines() const {
        return static_cast<std::size_t>(
            std::count(report.text().begin(), report.text().end(), '\n'));
    }

    TempDir dir;
    PosixFileSystem fs;
    FixedClock clock{LocalDateTime{2004, 12, 14, 9, 5, 7}};
    std::vector<std::string> events;
    std::function<void(const std::string&)> onVisit;
    unsigned jobs = RunDriver::defaultJobs();
    RecordingTimer timer{events};
    PageSettings page;
    RunSettings settings;
    RunReport report;
};

TEST_F(HostileTreeTest, AFolderSwappedForALinkBetweenListingAndVisitIsNeverEntered) {
    // A static run reads the whole tree, and holds each folder it reads, before its first
    // page: the run goes on in that folder, now moved away, and nowhere else. A script run
    // first reaches the folder after the swap, where it fails like a folder that vanished.
    const struct {
        bool sizes;
        bool asp;
        RunOutcome result;
    } cases[] = {{true, false, RunOutcome::Done},
                 {false, false, RunOutcome::Done},
                 {false, true, RunOutcome::Stopped}};
    // The hook marks a moment of a one-job walk. With more jobs, b may be read ahead of a's
    // turn, before the swap: then the run goes on in the folder it holds. Either way nothing
    // outside is touched.
    for (const unsigned runJobs : {1u, 4u})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.sizes ? "with sizes, " : "without sizes, ") +
                         (c.asp ? "asp, " : "html, ") + std::to_string(runJobs) + " jobs");
            jobs = runJobs;
            std::filesystem::remove_all(dir / "tree");
            std::filesystem::remove_all(dir / "outside");
            std::filesystem::remove_all(dir / "b-moved");
            dir.makeFolder("tree/a");
            dir.makeFolder("tree/b/inner");
            dir.makeFolder("outside/secret");
            page.cFileSize = c.sizes;
            settings.CodeSelect = c.asp ? ListingKind::asp() : ListingKind::html();
            const std::string leaf = c.asp ? "index.asp" : "index.html";
            // The swap happens after the start folder's listing, before b is visited.
            onVisit = [&](const std::string& folder) {
                if (folder != dir / "tree/a/") return;
                std::filesystem::rename(dir / "tree/b", dir / "b-moved");
                std::filesystem::create_directory_symlink(dir / "outside", dir / "tree/b");
            };
            const RunOutcome result = run(dir / "tree/");
            if (runJobs == 1) {
                EXPECT_EQ(result, c.result);
            }
            if (result == RunOutcome::Stopped) {
                EXPECT_NE(std::find(events.begin(), events.end(),
                                    "stopped CheckFileName " + dir / "tree/b/"),
                          events.end());
            } else {
                EXPECT_EQ(result, RunOutcome::Done);
                EXPECT_TRUE(std::filesystem::exists(dir / ("b-moved/" + leaf)));
                EXPECT_TRUE(std::filesystem::exists(dir / ("b-moved/inner/" + leaf)));
            }
            EXPECT_FALSE(std::filesystem::exists(dir / ("outside/" + leaf)));
            EXPECT_FALSE(std::filesystem::exists(dir / ("outside/secret/" + leaf)));
            EXPECT_EQ(report.text().find("secret"), std::string::npos);
        }
}

// Exchanges a folder and a link to a folder outside, over and over, while runs go on.
TEST_F(HostileTreeTest, RunsBesideAFolderSwappingThreadNeverWriteOutside) {
    dir.makeFolder("tree/a/b/c");
    dir.makeFolder("tree/z");
    dir.makeFolder("outside/secret");
    std::filesystem::create_directory_symlink(dir / "outside", dir / "tree/link");
    // Without sizes no folder is reached ahead of its visit, which leaves the widest window.
    page.cFileSize = false;
    const std::string first = dir / "tree/a";
    const std::string second = dir / "tree/link";
    std::atomic<bool> stop = false;
    std::atomic<long> swaps = 0;
    std::thread swapper([&] {
        while (!stop) {
            if (::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) ==
                0)
                ++swaps;
            // Uneven pauses, so the swaps fall at every point of the runs (without them the
            // two threads fall into step and the runs always see the same state).
            ::usleep(static_cast<unsigned>(swaps % 7) * 20);
        }
    });
    int failed = 0;
    for (int i = 0; i < 300; ++i)
        if (run(dir / "tree/") != RunOutcome::Done) ++failed;
    stop = true;
    swapper.join();
    EXPECT_GT(swaps.load(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "outside/index.html"));
    EXPECT_FALSE(std::filesystem::exists(dir / "outside/secret/index.html"));
    // Some runs met a folder as it turned into a link and stopped there; the rest went
    // through. Either way nothing outside was touched.
    RecordProperty("runs stopped by a swap", failed);
}

TEST_F(HostileTreeTest, ATreeBeyondPathMaxGetsEveryPage) {
    const std::string name(248, 'n');
    int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < 17; ++i) {
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    for (int i = 0; i < 70; ++i) {
        const std::string other = "other" + std::to_string(i);
        ASSERT_EQ(::mkdirat(fd, other.c_str(), 0755), 0);
        ASSERT_EQ(::mkdirat(fd, (other + "/x").c_str(), 0755), 0);
    }
    ASSERT_EQ(run(dir.path()), RunOutcome::Done) << (events.empty() ? "" : events.back());
    // One line per folder: the start, 17 nested, 70 others with one folder each.
    EXPECT_EQ(reportLines(), 3 + 1 + 17 + 140 - 1);
    struct stat info {};
    EXPECT_EQ(::fstatat(fd, "other69/x/index.html", &info, 0), 0);
    EXPECT_EQ(::fstatat(fd, "index.html", &info, 0), 0);
    ::close(fd);
}

// A walk of a deep chain on a thread with a small stack: a walk that recursed per level would
// overflow it and crash the test program.
TEST_F(HostileTreeTest, ADeepChainNeedsNoStackPerLevel) {
    constexpr int depth = 1500;
    int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    ::close(fd);
    RunOutcome result = RunOutcome::Refused;
    std::function<void()> job = [&] { result = run(dir.path()); };
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 128 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* data) -> void* {
                      (*static_cast<std::function<void()>*>(data))();
                      return nullptr;
                  },
                  &job),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(result, RunOutcome::Done);
    EXPECT_EQ(reportLines(), 3u + depth);
    // The deepest folder got its page too.
    fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth && fd >= 0; ++i) {
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    struct stat info {};
    EXPECT_EQ(::fstatat(fd, "index.html", &info, 0), 0);
    ::close(fd);
}

} // namespace
} // namespace brevlane
