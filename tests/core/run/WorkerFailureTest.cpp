#include "FakeFileSystem.h"
#include "core/run/OrderedWalk.h"
#include "core/tree/TreeScan.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <new>
#include <thread>

namespace brevlane {
namespace {

using testing::FakeFileSystem;

// A tree of 1 + 6 + 36 + 216 folders with a file in each.
void grow(FakeFileSystem& fs, const std::string& folder, int depth) {
    fs.addFolder(folder);
    fs.addFile(folder + "/f", 10);
    if (depth == 3) return;
    for (int i = 0; i < 6; ++i)
        grow(fs, folder + "/d" + std::to_string(i), depth + 1);
}
constexpr int treeFolders = 1 + 6 + 36 + 216;

// Lists folders like the tree it wraps, but the Nth listing made on a thread that is not
// the test's throws as running out of memory would; with `anyThread`, the Nth of all.
class ThrowingFileSystem final : public FileSystem {
public:
    ThrowingFileSystem(FakeFileSystem& inner, int throwAt, bool anyThread)
        : inner_(inner), throwAt_(throwAt), anyThread_(anyThread) {}

    std::expected<FolderEntries, Failure> readFolder(const std::string& folder) override {
        count();
        return inner_.readFolder(folder);
    }
    std::expected<std::vector<ListedName>, Failure> listNames(const std::string& folder) override {
        count();
        return inner_.listNames(folder);
    }
    std::expected<std::vector<std::string>, Failure>
    listSubfolders(const std::string& folder) override {
        count();
        return inner_.listSubfolders(folder);
    }
    bool fileExists(const std::string& path) override { return inner_.fileExists(path); }
    std::expected<std::string, Failure> readFile(const std::string& path) override {
        return inner_.readFile(path);
    }
    std::expected<void, Failure> replaceFiles(const std::vector<FileWrite>& files,
                                              ReplaceMode mode) override {
        return inner_.replaceFiles(files, mode);
    }

    bool threw() const { return threw_; }

private:
    void count() {
        // A short pause, so the helpers get their share of a small tree.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        if (!anyThread_ && std::this_thread::get_id() == caller_) return;
        if (++calls_ == throwAt_) {
            threw_ = true;
            throw std::bad_alloc();
        }
    }

    FakeFileSystem& inner_;
    const int throwAt_;
    const bool anyThread_;
    const std::thread::id caller_ = std::this_thread::get_id();
    std::atomic<int> calls_{0};
    std::atomic<bool> threw_{false};
};

struct Case {
    unsigned jobs;
    int throwAt;
};
// With one job every call is the caller's; with more, the throw comes from a helper.
const Case cases[] = {{1, 1}, {1, 40}, {1, treeFolders}, {2, 1}, {2, 30},
                      {4, 1}, {4, 17}, {4, 90},          {8, 1}, {8, 60}};

TEST(WorkerFailure, AnExceptionInAScanReachesTheCallerAfterEveryThreadStopped) {
    for (const Case& c : cases) {
        FakeFileSystem tree;
        grow(tree, "/r", 0);
        ThrowingFileSystem fs(tree, c.throwAt, c.jobs == 1);
        bool caught = false;
        try {
            (void)TreeScan::run(fs, "/r/", {.jobs = c.jobs});
        } catch (const std::bad_alloc&) {
            caught = true;
        }
        // A helper may never get the Nth listing when the others were quicker: then nothing
        // throws and the scan ends as usual.
        EXPECT_EQ(caught, fs.threw()) << c.jobs << " jobs, call " << c.throwAt;
        if (c.jobs == 1) {
            EXPECT_TRUE(caught) << "call " << c.throwAt;
        }
    }
}

TEST(WorkerFailure, AnExceptionInAWalkReachesTheCallerAndNothingIsCommittedAfterIt) {
    for (const Case& c : cases) {
        for (const bool throwInCommit : {false, true}) {
            FakeFileSystem tree;
            grow(tree, "/r", 0);
            ThrowingFileSystem fs(tree, c.throwAt, c.jobs == 1);
            std::atomic<int> commits{0};
            OrderedWalk walk(
                c.jobs,
                [&](const std::string& folder) {
                    return PreparedFolder{fs.listSubfolders(folder), std::string("page")};
                },
                [&](const std::string&, PreparedFolder&) {
                    if (throwInCommit && commits == 5) throw std::runtime_error("commit");
                    ++commits;
                    return WalkStatus::GoOn;
                });
            bool caughtAlloc = false;
            bool caughtCommit = false;
            try {
                (void)walk.run("/r/");
            } catch (const std::bad_alloc&) {
                caughtAlloc = true;
            } catch (const std::runtime_error&) {
                caughtCommit = true;
            }
            const std::string what = std::to_string(c.jobs) + " jobs, call " +
                                     std::to_string(c.throwAt) +
                                     (throwInCommit ? ", commit throws" : "");
            if (caughtAlloc) {
                EXPECT_TRUE(fs.threw()) << what;
                EXPECT_LT(commits, treeFolders) << what;
            } else if (caughtCommit) {
                EXPECT_TRUE(throwInCommit) << what;
                EXPECT_EQ(commits, 5) << what;
            } else {
                EXPECT_FALSE(fs.threw()) << what;
                EXPECT_FALSE(throwInCommit) << what;
                EXPECT_EQ(commits, treeFolders) << what;
            }
        }
    }
}

} // namespace
} // namespace brevlane
