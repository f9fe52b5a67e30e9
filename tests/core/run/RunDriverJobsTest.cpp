/*
 * Checks that the number of jobs given to RunDriver does not change what a run writes, reports or
 * announces, nor where it stops when a page fails. The first test repeats runs over a real
 * temporary tree and compares them with a one-job baseline, so the tree has to be put back in
 * between: folderTimes() records the times beforehand, runWith() captures the results, and
 * undoPages() removes the pages and restores the times. The failure tests use an in-memory tree
 * and restore it by copying. The last test changes a folder in the middle of a run.
 */
#include "FakeFileSystem.h"
#include "FixedClock.h"
#include "RecordingRunView.h"
#include "TempDir.h"
#include "core/platform/PosixFileSystem.h"
#include "core/run/Run.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace brevlane {
namespace {

using testing::FakeFileSystem;
using testing::FixedClock;
using testing::readFile;
using testing::RecordingRunView;
using testing::RecordingTimer;
using testing::TempDir;

namespace fs = std::filesystem;

const LocalDateTime december14th2004{2004, 12, 14, 9, 5, 7};

struct Outcome {
    RunOutcome result = RunOutcome::Refused;
    std::string report;
    // Filled by the view and the timer together, so comparing it also covers how their entries
    // interleave.
    std::vector<std::string> events;
    std::map<std::string, std::string> pages; // by path below the tree
};

// One run with `jobs` threads over the tree at `dir`, with everything it shows and writes.
Outcome runWith(FileSystem& files, const std::string& dir, unsigned jobs, const PageSettings& page,
                const RunSettings& start, const std::string& pageLeaf) {
    Outcome outcome;
    FixedClock clock{december14th2004};
    RecordingRunView view{outcome.events, dir};
    RecordingTimer timer{outcome.events};
    // Copied so that whatever the driver does to its settings cannot carry over into the next run.
    RunSettings settings = start;
    RunReport report;
    RunDriver driver({files, clock, view, view, timer, page, settings, report});
    driver.setOptions({.jobs = jobs});
    outcome.result = driver.CreateFiles();
    outcome.report = report.text();
    std::error_code error;
    // The iterator does not enter folder links, so a link cycle in the tree cannot trap it. If the
    // tree cannot be opened, it equals end and pages stays empty.
    for (auto it = fs::recursive_directory_iterator(dir, error); it != fs::end(it); ++it) {
        if (it->path().filename() == pageLeaf && it->is_regular_file())
            outcome.pages[it->path().string().substr(dir.size())] = readFile(it->path());
    }
    return outcome;
}

// Removes every page the run wrote and puts back each folder's times, so that the next run
// finds the tree exactly as the first one did.
void undoPages(const std::string& dir, const std::string& pageLeaf,
               const std::map<std::string, struct stat>& folderTimes) {
    // Collected first and removed afterwards, since it is unspecified what the iterator still sees
    // when entries are deleted during the walk.
    std::vector<fs::path> pages;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::end(it); ++it)
        if (it->path().filename() == pageLeaf) pages.push_back(it->path());
    for (const auto& path : pages)
        fs::remove(path);
    // This has to come last: removing a page alters its folder's modification time, which would
    // spoil an earlier restore. The array holds the access time first and the modification time
    // second, as utimensat expects.
    for (const auto& [path, info] : folderTimes) {
        const timespec times[2] = {info.st_atim, info.st_mtim};
        ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}

std::map<std::string, struct stat> folderTimes(const std::string& dir) {
    std::map<std::string, struct stat> times;
    struct stat info {};
    ::lstat(dir.c_str(), &info);
    // The iterator yields only what lies below dir, so the start folder is recorded by hand.
    times[dir] = info;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::end(it); ++it) {
        // is_directory() follows links, so a link to a folder passes it. The second check drops
        // such links, for which lstat would give the link's own times.
        if (!it->is_directory() || it->is_symlink()) continue;
        ::lstat(it->path().c_str(), &info);
        times[it->path().string()] = info;
    }
    return times;
}

// Hostile names, links of every sort, empty folders, a deep chain, a wide folder, files of
// many sizes: enough folders that the threads run ahead of the writes.
void makeVariedTree(const TempDir& dir) {
    // A file's length is 37 times the length of its name, so lower.txt gets 9 * 37 = 333 bytes.
    // The name that starts with the bytes ff fe is not valid UTF-8.
    for (const char* name : {"a&b<c>.txt", "x\"y'z", "100% #1?.txt", "\xff\xfe.txt", "UPPER.TXT",
                             "lower.txt", ".hidden"})
        dir.writeFile(name, std::string(std::string_view(name).size() * 37, 'z'));
    dir.makeFolder("\"><img src=x onerror=alert(2)>/inside");
    dir.writeFile("\"><img src=x onerror=alert(2)>/inside/f", "1234");
    dir.makeFolder("empty");
    dir.makeFolder("empty too/also empty");
    std::string chain = "chain";
    // The folder at level n holds a file of n bytes, from an empty f0 up to 39 bytes in f39. The
    // path grows after its folder is made, so its last value names a folder that is never created
    // and the chain is 40 deep.
    for (int level = 0; level < 40; ++level) {
        dir.makeFolder(chain);
        dir.writeFile(chain + "/f" + std::to_string(level), std::string(level, 'c'));
        chain += "/l" + std::to_string(level);
    }
    // Every third folder gets a sub, 20 in all. The number of files is i % 7, so w5 has five files
    // of 55 to 59 bytes, while w0, w7, w14 and so on have none.
    for (int i = 0; i < 60; ++i) {
        const std::string folder = "wide/w" + std::to_string(i);
        dir.makeFolder(folder + (i % 3 == 0 ? "/sub" : ""));
        for (int f = 0; f < i % 7; ++f)
            dir.writeFile(folder + "/file " + std::to_string(f), std::string(i * 11 + f, 'w'));
    }
    fs::create_directory_symlink(dir.path(), dir / "wide/w5/up"); // a cycle
    fs::create_directory_symlink(dir / "chain", dir / "to chain");
    fs::create_symlink(dir / "lower.txt", dir / "to lower.txt");
    // The last two entries are a link without a target and a named pipe. Opening a pipe for
    // reading normally blocks until a writer comes, so code that tried to read it as a file would
    // hang.
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    ::mkfifo((dir / "wide/w7/fifo").c_str(), 0644);
}

TEST(RunDriverJobs, PagesAndReportAreTheSameForAnyNumberOfJobs) {
    TempDir dir;
    makeVariedTree(dir);
    // Taken before the first run, while no page exists, because undoPages() brings the folders
    // back to these times.
    const auto times = folderTimes(dir.path());
    struct Setting {
        const char* what;
        bool size;
        bool date;
        ListingKind kind;
        std::vector<std::string> types;
    };
    const Setting settings[] = {
        {"html with sizes and dates", true, true, ListingKind::html(), {}},
        {"html without sizes", false, true, ListingKind::html(), {}},
        {"html, txt only", true, false, ListingKind::html(), {"txt"}},
        {"asp", true, true, ListingKind::asp(), {}},
    };
    for (const Setting& setting : settings) {
        PageSettings page;
        page.cFileSize = setting.size;
        page.cDateFileCreated = setting.date;
        page.FileList = setting.types;
        RunSettings run;
        run.CodeSelect = setting.kind;
        const std::string leaf = "index." + setting.kind.text();
        std::optional<Outcome> first;
        // One job comes first and gives the baseline that the other counts are compared with.
        for (const unsigned jobs : {1u, 4u, 2u, 7u}) {
            PosixFileSystem files;
            Outcome outcome = runWith(files, dir.path(), jobs, page, run, leaf);
            // runWith() has already read the pages into outcome, so they can be removed before
            // they are checked.
            undoPages(dir.path(), leaf, times);
            ASSERT_EQ(outcome.result, RunOutcome::Done) << setting.what;
            // Every folder but those reached only through links: the start, the hostile one
            // and its inner folder, the three empty ones, the chain, wide and its subfolders.
            EXPECT_EQ(outcome.pages.size(), 1u + 2u + 3u + 40u + 1u + 60u + 20u) << setting.what;
            if (!first) {
                first = std::move(outcome);
                continue;
            }
            EXPECT_EQ(outcome.report, first->report) << setting.what << ", " << jobs << " jobs";
            EXPECT_EQ(outcome.events, first->events) << setting.what << ", " << jobs << " jobs";
            // The page count was checked above, so walking the baseline's paths is enough to
            // reveal a missing or an extra page. For an absent path operator[] yields an empty
            // string, which then fails against the baseline's text.
            for (const auto& [path, text] : first->pages)
                EXPECT_EQ(outcome.pages[path], text)
                    << setting.what << ", " << jobs << " jobs: " << path;
        }
    }
}

// A tree of 4 x 4 folders whose pages are written in the order a/, a/0/ ... d/3/.
class RunDriverJobsFailure : public ::testing::Test {
protected:
    // Makes 21 folders: /t, four below it and four below each of those, with a file of 10 bytes in
    // each of the 16 innermost.
    RunDriverJobsFailure() {
        fake.addFolder("/t");
        for (const char* top : {"a", "b", "c", "d"}) {
            fake.addFolder(std::string("/t/") + top);
            for (int i = 0; i < 4; ++i) {
                const std::string folder = std::string("/t/") + top + "/" + std::to_string(i);
                fake.addFolder(folder);
                fake.addFile(folder + "/f", 10);
            }
        }
    }

    Outcome run(unsigned jobs) {
        Outcome outcome;
        FixedClock clock{december14th2004};
        // The start folder is given to the view alone; settings keeps its defaults.
        RecordingRunView view{outcome.events, "/t/"};
        RecordingTimer timer{outcome.events};
        RunSettings settings;
        RunReport report;
        RunDriver driver({fake, clock, view, view, timer, page, settings, report});
        driver.setOptions({.jobs = jobs});
        outcome.result = driver.CreateFiles();
        outcome.report = report.text();
        return outcome;
    }

    // The folders that got a page, in walk order.
    std::vector<std::string> written() const {
        std::vector<std::string> folders;
        // The result follows this fixed list, so it tells which pages exist, not in what order
        // they were written.
        for (const char* folder :
             {"/t",     "/t/a",   "/t/a/0", "/t/a/1", "/t/a/2", "/t/a/3", "/t/b",
              "/t/b/0", "/t/b/1", "/t/b/2", "/t/b/3", "/t/c",   "/t/c/0", "/t/c/1",
              "/t/c/2", "/t/c/3", "/t/d",   "/t/d/0", "/t/d/1", "/t/d/2", "/t/d/3"})
            if (fake.has(std::string(folder) + "/index.html")) folders.push_back(folder);
        return folders;
    }

    FakeFileSystem fake;
    PageSettings page;
};

TEST_F(RunDriverJobsFailure, AReadOnlyPageStopsTheRunWithNothingWrittenAfterIt) {
    for (const unsigned jobs : {1u, 2u, 4u, 8u}) {
        // Copied before the read-only page is planted. Assigning it back at the end of the loop
        // clears both that page and whatever the run wrote, so the next job count starts from the
        // same tree.
        FakeFileSystem tree = fake;
        fake.addFile("/t/b/2/index.html", 0);
        fake.node("/t/b/2/index.html").readOnly = true;
        const Outcome outcome = run(jobs);
        EXPECT_EQ(outcome.result, RunOutcome::Stopped) << jobs;
        // The folder whose page fails is still named in the report, as its last line.
        EXPECT_TRUE(outcome.report.ends_with("\r\n/t/b/1/\r\n/t/b/2/")) << outcome.report;
        // /t/b/2 is in the list because the planted page exists, not because the run wrote it. The
        // nine before it are the pages written before the stop.
        EXPECT_EQ(written(),
                  (std::vector<std::string>{"/t", "/t/a", "/t/a/0", "/t/a/1", "/t/a/2", "/t/a/3",
                                            "/t/b", "/t/b/0", "/t/b/1", "/t/b/2"}))
            << jobs << " jobs";
        EXPECT_NE(std::find(outcome.events.begin(), outcome.events.end(),
                            "stopped ReadOnly /t/b/2/index.html"),
                  outcome.events.end())
            << jobs << " jobs";
        fake = tree;
    }
}

TEST_F(RunDriverJobsFailure, ASizeThatCannotBeReadStopsTheRunAtThePageThatNeedsIt) {
    // Its parent's page cannot be built, though the folder itself comes later in the walk.
    fake.node("/t/c/1").denied = true;
    for (const unsigned jobs : {1u, 4u}) {
        // The denied mark was set before this copy, so it survives the restore and holds for both
        // job counts.
        FakeFileSystem tree = fake;
        const Outcome outcome = run(jobs);
        EXPECT_EQ(outcome.result, RunOutcome::Stopped) << jobs;
        // The start folder's page needs c's size, and so every size: it is the first to fail.
        EXPECT_EQ(outcome.report, "Sucessfully Created File(s) in:\r\n\r\n/t/") << jobs;
        EXPECT_TRUE(written().empty()) << jobs;
        EXPECT_NE(
            std::find(outcome.events.begin(), outcome.events.end(), "stopped ReadOnly /t/c/1/"),
            outcome.events.end())
            << jobs << " jobs";
        fake = tree;
    }
    // Without the size column only the folder's own page fails, in its turn.
    page.cFileSize = false;
    for (const unsigned jobs : {1u, 4u}) {
        FakeFileSystem tree = fake;
        const Outcome outcome = run(jobs);
        EXPECT_EQ(outcome.result, RunOutcome::Stopped) << jobs;
        EXPECT_TRUE(outcome.report.ends_with("\r\n/t/c/0/\r\n/t/c/1/")) << outcome.report;
        EXPECT_EQ(written().back(), "/t/c/0") << jobs;
        // The 13 pages are /t, a with its four folders, b with its four, then c and c/0: 1 + 5 + 5
        // + 2.
        EXPECT_EQ(written().size(), 13u) << jobs;
        fake = tree;
    }
}

TEST(RunDriverJobs, AFolderChangedDuringARunIsListedAsTheNextRunFindsIt) {
    TempDir dir;
    for (const char* folder : {"a", "b"})
        dir.makeFolder(folder);
    dir.writeFile("b/stays.txt", "123");
    dir.writeFile("b/goes.txt", "1234");
    dir.writeFile("b/old name.txt", "12345");
    std::vector<std::string> events;
    RecordingRunView view{events, dir.path()};
    // Declared outside the loop over job counts, so the tree changes just once, during the first
    // run, and the second run lists the altered tree.
    bool changed = false;
    view.onVisit = [&](const std::string& folder) {
        if (folder != dir / "a/" || changed) return;
        // Every page is built before the first is written, so this one run still shows b as
        // it was when the run read it; nothing half-changed shows.
        changed = true;
        dir.writeFile("b/added.txt", "1234567");
        fs::remove(dir / "b/goes.txt");
        fs::rename(dir / "b/old name.txt", dir / "b/new name.txt");
    };
    PosixFileSystem files;
    FixedClock clock{december14th2004};
    RecordingTimer timer{events};
    PageSettings page;
    page.cDateFileCreated = false;
    RunSettings settings;
    RunReport report;
    // Builds the stretch of a row from the link through the size cell, so a match proves that the
    // size belongs to that name. The target is passed separately because it is percent-encoded
    // while the shown name is not: old%20name.txt beside old name.txt.
    const auto row = [](const std::string& target, const std::string& name, int size) {
        return "<A HREF=\"" + target + "\">" + name + "</A></TD><TD  Class=\"info\" >" +
               std::to_string(size) + "</TD>";
    };
    for (const unsigned jobs : {1u, 4u}) {
        SCOPED_TRACE(jobs);
        RunDriver driver({files, clock, view, view, timer, page, settings, report});
        driver.setOptions({.jobs = jobs});
        ASSERT_EQ(driver.CreateFiles(), RunOutcome::Done);
        const std::string b = readFile(dir / "b/index.html");
        // The job count serves here to tell the first run from the second. The two branches differ
        // because the folder changed in between, not because of the number of threads.
        if (jobs == 1) {
            EXPECT_NE(b.find(row("goes.txt", "goes.txt", 4)), std::string::npos) << b;
            EXPECT_NE(b.find(row("old%20name.txt", "old name.txt", 5)), std::string::npos) << b;
            EXPECT_EQ(b.find("added.txt"), std::string::npos);
        } else {
            EXPECT_NE(b.find(row("added.txt", "added.txt", 7)), std::string::npos) << b;
            EXPECT_NE(b.find(row("new%20name.txt", "new name.txt", 5)), std::string::npos) << b;
            EXPECT_EQ(b.find("goes.txt"), std::string::npos);
            EXPECT_EQ(b.find("old name"), std::string::npos);
        }
        EXPECT_NE(b.find(row("stays.txt", "stays.txt", 3)), std::string::npos) << b;
    }
}

} // namespace
} // namespace brevlane
