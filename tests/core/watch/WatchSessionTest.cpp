#include "core/watch/WatchSession.h"

#include "CountingWatcher.h"
#include "FakeFileSystem.h"
#include "FixedClock.h"
#include "RecordingRunView.h"
#include "TempDir.h"
#include "core/platform/Clock.h"
#include "core/platform/PosixFileSystem.h"
#include "core/run/Run.h"
#include "core/watch/Inotify.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <sys/inotify.h>
#include <sys/stat.h>

namespace brevlane {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::RecordingRunView;
using testing::RecordingTimer;
using testing::TempDir;

class RecordingWatchView final : public WatchView {
public:
    void pageUpdated(const std::string& path) override { updated.push_back(path); }
    void pageFailed(const std::string& path, const Failure& failure) override {
        failed.push_back(path + ": " + failure.reason());
    }
    void folderUnwatched(const std::string& folder, int) override { unwatched.push_back(folder); }
    void ignoreFileFailed(const Failure& failure) override { ignoreFailed.push_back(failure.path); }

    std::vector<std::string> updated;
    std::vector<std::string> failed;
    std::vector<std::string> unwatched;
    std::vector<std::string> ignoreFailed;
};

// Where a page file is on disk: a page written anew is a new file.
struct PageStamp {
    ino_t inode = 0;
    std::int64_t modified = 0;
    friend bool operator==(const PageStamp&, const PageStamp&) = default;
};

void append(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out << text;
}

// A watch over a real tree in a temporary folder, with real inotify.
class WatchSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        site.makeFolder("a/b/c");
        site.makeFolder("a/b/sib");
        site.makeFolder("a/x");
        site.writeFile("a/b/c/f.txt", "deep");
        site.writeFile("a/b/sib/s.txt", "sibling");
        site.writeFile("a/x/y.txt", "other branch");
        site.writeFile("top.txt", "top");
    }

    std::string page(const std::string& folder) const {
        return site.path() + folder + run.FileName + "." + run.CodeSelect.text();
    }

    void fullRun(ScanObserver* observer = nullptr) {
        std::vector<std::string> events;
        RecordingRunView runView(events, site.path());
        RecordingTimer timer(events);
        RunReport report;
        RunSettings settings = run;
        RunDriver driver(
            {fileSystem, clock, runView, runView, timer, pageSettings, settings, report});
        driver.setOptions({.observer = observer});
        ASSERT_EQ(driver.CreateFiles(), RunOutcome::Done) << ::testing::PrintToString(events);
    }

    // Watching after a first run: started on its own, or, with `fromRun` and static pages, from
    // what the run read, as the command line starts it.
    void startWatching() {
        const bool adopt = fromRun && run.CodeSelect.isStatic();
        if (!adopt) fullRun();
        auto opened = Inotify::open();
        ASSERT_TRUE(opened.has_value()) << opened.error().reason();
        inotify.emplace(std::move(*opened));
        session.emplace(fileSystem, *inotify, clock, view, pageSettings, run, site.path());
        if (adopt) fullRun(&session->runObserver());
        auto started = adopt ? session->adoptRun() : session->start({});
        ASSERT_TRUE(started.has_value());
        ASSERT_EQ(*started, RunOutcome::Done);
        dropOwnNotices();
    }
    bool fromRun = false;

    // Takes every queued notice, then writes what they call for, as after a settle time.
    void settle() {
        for (const WatchEvent& event : inotify->readEvents())
            session->take(event);
        auto updated = session->update({});
        ASSERT_TRUE(updated.has_value());
        ASSERT_EQ(*updated, RunOutcome::Done);
        dropOwnNotices();
    }

    // The notices of the session's own writes, none of which may call for work.
    void dropOwnNotices() {
        for (const WatchEvent& event : inotify->readEvents())
            EXPECT_FALSE(session->take(event)) << "own write seen as a change: " << event.name;
    }

    // Every page of the tree (not through links), by folder relative to the tree.
    std::map<std::string, PageStamp> pages() const {
        std::map<std::string, PageStamp> found;
        const std::string leaf = run.FileName + "." + run.CodeSelect.text();
        for (const auto& item : fs::recursive_directory_iterator(site.path())) {
            if (item.is_symlink() || item.path().filename() != leaf) continue;
            struct stat info {};
            if (::lstat(item.path().c_str(), &info) != 0) continue;
            std::string folder = item.path().parent_path().string() + "/";
            found[folder.substr(site.path().size())] = {
                info.st_ino, info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec};
        }
        return found;
    }

    // Folders whose page differs between two sets of stamps.
    static std::set<std::string> changed(const std::map<std::string, PageStamp>& before,
                                         const std::map<std::string, PageStamp>& after) {
        std::set<std::string> folders;
        for (const auto& [folder, stamp] : after)
            if (!before.contains(folder) || before.at(folder) != stamp) folders.insert(folder);
        for (const auto& [folder, stamp] : before)
            if (!after.contains(folder)) folders.insert(folder);
        return folders;
    }

    // The correctness bar: a full run over the quiet tree finds every page as it would write it.
    void expectFullRunRewritesNothing() {
        const auto before = pages();
        fullRun();
        EXPECT_EQ(changed(before, pages()), std::set<std::string>{});
    }

    std::set<std::string> updatedFolders() const {
        std::set<std::string> folders;
        for (const std::string& path : view.updated)
            folders.insert(fs::path(path).parent_path().string().substr(site.path().size() - 1) +
                           "/");
        return folders;
    }

    TempDir site;
    TempDir outside;
    PosixFileSystem fileSystem;
    SystemClock clock;
    PageSettings pageSettings;
    RunSettings run;
    RecordingWatchView view;
    std::optional<Inotify> inotify;
    std::optional<WatchSession> session;
};

std::set<std::string> folders(std::initializer_list<const char*> names) {
    return {names.begin(), names.end()};
}

TEST_F(WatchSessionTest, StartingOnASettledTreeRewritesNoPage) {
    // Full runs until they write nothing: the pages then list themselves as they are.
    for (int round = 0; round < 8; ++round) {
        const auto stamps = pages();
        fullRun();
        if (round > 0 && changed(stamps, pages()).empty()) break;
    }
    const auto before = pages();
    startWatching();
    EXPECT_EQ(changed(before, pages()), std::set<std::string>{});
    EXPECT_EQ(session->folderCount(), 6u);
    EXPECT_TRUE(view.updated.empty()); // the start tells of no single page
}

TEST_F(WatchSessionTest, AppendingThreeLevelsDownRewritesThatFolderAndItsAncestorsOnly) {
    startWatching();
    expectFullRunRewritesNothing(); // the start left the tree at its fixed point
    const auto before = pages();
    append(site / "a/b/c/f.txt", " and more");
    settle();
    EXPECT_EQ(changed(before, pages()), folders({"", "a/", "a/b/", "a/b/c/"}));
    EXPECT_EQ(updatedFolders(), folders({"/", "/a/", "/a/b/", "/a/b/c/"}));
    EXPECT_EQ(view.updated.size(), 4u); // once each
    EXPECT_NE(readFile(page("a/b/c/")).find("<TD  Class=\"info\" >13</TD>"), std::string::npos);
    expectFullRunRewritesNothing();
}

TEST_F(WatchSessionTest, PagesOfABurstAreWrittenDeepestFirstAndByPathWithinADepth) {
    startWatching();
    for (const char* file : {"a/x/y.txt", "a/b/sib/s.txt", "a/b/c/f.txt", "top.txt"})
        append(site.path() + file, "more");
    settle();
    std::vector<std::string> written;
    for (const std::string& path : view.updated) {
        std::string folder = fs::path(path).parent_path().string() + "/";
        folder = folder.substr(site.path().size());
        if (std::ranges::find(written, folder) == written.end()) written.push_back(folder);
    }
    EXPECT_EQ(written, (std::vector<std::string>{"a/b/c/", "a/b/sib/", "a/b/", "a/x/", "a/", ""}));
    expectFullRunRewritesNothing();
}

TEST_F(WatchSessionTest, WithoutTheSizeColumnOnlyTheChangedFolderIsRewritten) {
    pageSettings.cFileSize = false;
    startWatching();
    const auto before = pages();
    site.writeFile("a/b/c/new.txt", "n");
    settle();
    EXPECT_EQ(changed(before, pages()), folders({"a/b/c/"}));
    expectFullRunRewritesNothing();
}

TEST_F(WatchSessionTest, ABurstWritesEachPageOnce) {
    startWatching();
    for (int i = 0; i < 40; ++i) {
        site.writeFile("a/b/c/burst" + std::to_string(i) + ".txt", std::string(i, 'b'));
        append(site / "a/x/y.txt", "+");
    }
    site.makeFolder("a/x/fresh");
    site.writeFile("a/x/fresh/z.txt", "z");
    settle();
    std::multiset<std::string> written(view.updated.begin(), view.updated.end());
    for (const std::string& path : written)
        EXPECT_EQ(written.count(path), 1u) << path;
    EXPECT_EQ(updatedFolders(), folders({"/", "/a/", "/a/b/", "/a/b/c/", "/a/x/", "/a/x/fresh/"}));
    expectFullRunRewritesNothing();
}

TEST_F(WatchSessionTest, ARenamedFolderKeepsBeingWatchedUnderItsNewName) {
    startWatching();
    const std::size_t watchedFolders = session->folderCount();
    const auto watchOf = [&](const std::string& name) {
        const auto& a = *session->tree().root().children.at("a");
        return a.children.at(name)->children.at("c")->watch;
    };
    const int watch = watchOf("b");
    fs::rename(site / "a/b", site / "a/renamed");
    settle();
    EXPECT_EQ(session->folderCount(), watchedFolders);
    EXPECT_EQ(watchOf("renamed"), watch); // kept, not listed and watched afresh
    EXPECT_NE(readFile(page("a/")).find("renamed/index.html"), std::string::npos);
    expectFullRunRewritesNothing();

    view.updated.clear();
    site.writeFile("a/renamed/c/later.txt", "later");
    settle();
    EXPECT_EQ(updatedFolders(), folders({"/", "/a/", "/a/renamed/", "/a/renamed/c/"}));
    EXPECT_NE(readFile(page("a/renamed/c/")).find("later.txt"), std::string::npos);
    expectFullRunRewritesNothing();
}

TEST_F(WatchSessionTest, AFolderMovedOutIsForgottenAndOneMovedInIsWatched) {
    startWatching();
    fs::rename(site / "a/b", outside / "b");
    settle();
    EXPECT_EQ(session->folderCount(), 3u);
    EXPECT_EQ(readFile(page("a/")).find("b/index.html"), std::string::npos);
    expectFullRunRewritesNothing();

    // Changes in the folder that left make no work.
    outside.writeFile("b/c/gone.txt", "x");
    for (const WatchEvent& event : inotify->readEvents())
        EXPECT_FALSE(session->take(event)) << event.name;

    // Back in, under another name and with a new subfolder.
    outside.makeFolder("b/c/d");
    outside.writeFile("b/c/d/deeper.txt", "d");
    fs::rename(outside / "b", site / "a/x/back");
    settle();
    EXPECT_EQ(session->folderCount(), 7u);
    for (const char* folder : {"a/x/back/", "a/x/back/c/", "a/x/back/c/d/", "a/x/back/sib/"})
        EXPECT_TRUE(fs::exists(page(folder))) << folder;
    expectFullRunRewritesNothing();
    view.updated.clear();
    append(site / "a/x/back/c/d/deeper.txt", "er");
    settle();
    EXPECT_TRUE(updatedFolders().contains("/a/x/back/c/d/"));
    expectFullRunRewritesNothing();
}

// One change to the tree, and what must hold once it has been written.
struct Change {
    const char* name;
    std::function<void(const TempDir& site, const TempDir& outside)> make;
    std::function<void(const TempDir& site, const std::string& kind)> check;
};

std::string pageOf(const TempDir& site, const std::string& folder, const std::string& kind) {
    return readFile(site / (folder + "index." + kind));
}

const Change changes[] = {
    {"file created",
     [](const TempDir& site, const TempDir&) { site.writeFile("a/x/new.txt", "new"); },
     [](const TempDir& site, const std::string& kind) {
         if (kind == "html") {
             EXPECT_NE(pageOf(site, "a/x/", kind).find("new.txt"), std::string::npos);
         }
     }},
    {"file deleted", [](const TempDir& site, const TempDir&) { fs::remove(site / "a/x/y.txt"); },
     [](const TempDir& site, const std::string& kind) {
         EXPECT_EQ(pageOf(site, "a/x/", kind).find("y.txt"), std::string::npos);
     }},
    {"file renamed",
     [](const TempDir& site, const TempDir&) {
         fs::rename(site / "top.txt", site / "a/moved.txt");
     },
     [](const TempDir& site, const std::string& kind) {
         EXPECT_EQ(pageOf(site, "", kind).find("top.txt"), std::string::npos);
         if (kind == "html") {
             EXPECT_NE(pageOf(site, "a/", kind).find("moved.txt"), std::string::npos);
         }
     }},
    {"file's mode changed",
     [](const TempDir& site, const TempDir&) {
         fs::permissions(site / "a/x/y.txt", fs::perms::owner_read);
     },
     [](const TempDir&, const std::string&) {}},
    {"folders created inside each other at once",
     [](const TempDir& site, const TempDir&) {
         site.makeFolder("n1/n2/n3");
         site.writeFile("n1/n2/n3/leaf.txt", "leaf");
     },
     [](const TempDir& site, const std::string& kind) {
         for (const char* folder : {"n1/", "n1/n2/", "n1/n2/n3/"})
             EXPECT_TRUE(fs::exists(site / (folder + std::string("index.") + kind))) << folder;
     }},
    {"folder deleted", [](const TempDir& site, const TempDir&) { fs::remove_all(site / "a/b"); },
     [](const TempDir& site, const std::string& kind) {
         if (kind == "html") {
             EXPECT_EQ(pageOf(site, "a/", kind).find("b/index"), std::string::npos);
         }
     }},
    {"folder moved across the tree",
     [](const TempDir& site, const TempDir&) { fs::rename(site / "a/b", site / "a/x/b"); },
     [](const TempDir& site, const std::string& kind) {
         EXPECT_TRUE(fs::exists(site / ("a/x/b/c/index." + kind)));
         if (kind == "asp") {
             EXPECT_NE(pageOf(site, "a/x/b/", kind).find("Server.Mappath(\"../b\")"),
                       std::string::npos);
         }
     }},
    {"folder renamed (its script page holds its name)",
     [](const TempDir& site, const TempDir&) { fs::rename(site / "a/x", site / "a/why"); },
     [](const TempDir& site, const std::string& kind) {
         if (kind == "asp") {
             EXPECT_NE(pageOf(site, "a/why/", kind).find("Server.Mappath(\"../why\")"),
                       std::string::npos);
         }
     }},
    {"folder replaced by a file of its name",
     [](const TempDir& site, const TempDir&) {
         fs::remove_all(site / "a/x");
         site.writeFile("a/x", "now a file");
     },
     [](const TempDir&, const std::string&) {}},
    {"page deleted by someone else",
     [](const TempDir& site, const TempDir&) {
         fs::remove(site / "a/index.html");
         fs::remove(site / "a/index.asp");
     },
     [](const TempDir& site, const std::string& kind) {
         EXPECT_TRUE(fs::exists(site / ("a/index." + kind)));
     }},
    {"link to a folder outside added",
     [](const TempDir& site, const TempDir& outside) {
         outside.makeFolder("elsewhere");
         fs::create_directory_symlink(outside / "elsewhere", site / "a/link");
     },
     [](const TempDir& site, const std::string& kind) {
         EXPECT_FALSE(fs::exists(site / ("a/link/index." + kind))); // never written through
     }},
};

class WatchChangeTest : public WatchSessionTest,
                        public ::testing::WithParamInterface<std::tuple<int, const char*>> {};

TEST_P(WatchChangeTest, AfterTheChangeSettlesAFullRunRewritesNothing) {
    const Change& change = changes[std::get<0>(GetParam())];
    const std::string kind = std::get<1>(GetParam());
    run.CodeSelect = kind == "html" ? ListingKind::html() : ListingKind::asp();
    startWatching();
    change.make(site, outside);
    settle();
    EXPECT_EQ(view.failed, std::vector<std::string>{});
    change.check(site, kind);
    expectFullRunRewritesNothing();
}

INSTANTIATE_TEST_SUITE_P(Changes, WatchChangeTest,
                         ::testing::Combine(::testing::Range(0, int(std::size(changes))),
                                            ::testing::Values("html", "asp")),
                         [](const auto& test) {
                             std::string name = changes[std::get<0>(test.param)].name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name + "_" + std::get<1>(test.param);
                         });

TEST_F(WatchSessionTest, WithServerScriptPagesOnlyNewFoldersGetPages) {
    run.CodeSelect = ListingKind::asp();
    startWatching();
    const auto before = pages();
    append(site / "a/b/c/f.txt", "more");
    site.writeFile("a/x/another.txt", "x");
    site.makeFolder("a/x/fresh");
    settle();
    EXPECT_EQ(changed(before, pages()), folders({"a/x/fresh/"}));
    expectFullRunRewritesNothing();
}

TEST_F(WatchSessionTest, AReadOnlyPageIsReportedAndTheWatchGoesOn) {
    startWatching();
    ::chmod(page("a/x/").c_str(), 0444);
    site.writeFile("a/x/blocked.txt", "b");
    site.writeFile("a/b/c/fine.txt", "f");
    settle();
    ASSERT_EQ(view.failed.size(), 1u);
    EXPECT_EQ(view.failed[0], page("a/x/") + ": permission denied");
    EXPECT_EQ(readFile(page("a/x/")).find("blocked.txt"), std::string::npos);
    EXPECT_NE(readFile(page("a/b/c/")).find("fine.txt"), std::string::npos);

    // Tried again at the folder's next change: here the page's own mode.
    view.failed.clear();
    ::chmod(page("a/x/").c_str(), 0644);
    settle();
    EXPECT_EQ(view.failed, std::vector<std::string>{});
    EXPECT_NE(readFile(page("a/x/")).find("blocked.txt"), std::string::npos);
    expectFullRunRewritesNothing();
}

TEST_F(WatchSessionTest, AnOverflowedQueueListsTheWholeTreeAgain) {
    startWatching();
    site.writeFile("a/b/sib/unseen.txt", "u");
    fs::rename(site / "a/x", site / "a/x2");
    (void)inotify->readEvents(); // lost, as in an overflow
    EXPECT_TRUE(session->take(WatchEvent{-1, IN_Q_OVERFLOW, 0, ""}));
    settle();
    EXPECT_NE(readFile(page("a/b/sib/")).find("unseen.txt"), std::string::npos);
    EXPECT_NE(readFile(page("a/")).find("x2/index.html"), std::string::npos);
    expectFullRunRewritesNothing();
}

TEST_F(WatchSessionTest, TheStartFolderRenamedEndsTheWatch) {
    startWatching();
    const std::string moved = outside / "site";
    fs::rename(site.path(), moved);
    bool called = false;
    for (const WatchEvent& event : inotify->readEvents())
        called = session->take(event) || called;
    auto updated = session->update({});
    fs::rename(moved, site.path()); // for the clean-up
    EXPECT_TRUE(called);
    ASSERT_FALSE(updated.has_value());
    EXPECT_EQ(updated.error().kind, WatchFailure::Kind::StartFolderGone);
}

TEST_F(WatchSessionTest, TheStartFolderRemovedEndsTheWatch) {
    startWatching();
    fs::remove_all(site.path());
    bool called = false;
    for (const WatchEvent& event : inotify->readEvents())
        called = session->take(event) || called;
    auto updated = session->update({});
    fs::create_directory(site.path()); // for the clean-up
    EXPECT_TRUE(called);
    ASSERT_FALSE(updated.has_value());
    EXPECT_EQ(updated.error().kind, WatchFailure::Kind::StartFolderGone);
}

TEST_F(WatchSessionTest, AStopAskedForEndsBetweenPages) {
    startWatching();
    for (const char* folder : {"a/b/c/", "a/b/sib/", "a/x/"})
        site.writeFile(std::string(folder) + "stop.txt", "s");
    for (const WatchEvent& event : inotify->readEvents())
        session->take(event);
    int asked = 0;
    auto updated = session->update([&] { return ++asked > 2; });
    ASSERT_TRUE(updated.has_value());
    EXPECT_EQ(*updated, RunOutcome::Cancelled);
    EXPECT_EQ(view.updated.size(), 2u);
    for (const auto& item : fs::recursive_directory_iterator(site.path()))
        EXPECT_FALSE(item.path().extension() == ".tmp") << item.path();
}

TEST_F(WatchSessionTest, PagesReachTheirFixedPointWhenTheClockDisagreesWithFileDates) {
    // A page is expected to be dated on the day it is written; a clock that tells another day
    // (a file server's clock, say) is corrected from the page as listed after writing.
    testing::FixedClock longAgo(LocalDateTime{2004, 12, 14, 9, 5, 7});
    fullRun();
    auto opened = Inotify::open();
    ASSERT_TRUE(opened.has_value());
    inotify.emplace(std::move(*opened));
    session.emplace(fileSystem, *inotify, longAgo, view, pageSettings, run, site.path());
    ASSERT_TRUE(session->start({}).has_value());
    dropOwnNotices();
    expectFullRunRewritesNothing();
    site.writeFile("a/b/c/new.txt", "n");
    settle();
    EXPECT_EQ(readFile(page("a/b/c/")).find("12/14/2004"), std::string::npos);
    expectFullRunRewritesNothing();
}

// Stands in for inotify where the watch limit cannot be reached for real.
class LimitedWatcher final : public FolderWatcher {
public:
    explicit LimitedWatcher(int limit) : limit_(limit) {}
    std::expected<int, Failure> addWatch(const std::string&, int) override {
        if (held_ == limit_) return std::unexpected(failureFromErrno(ENOSPC, {}));
        ++held_;
        return ++next_;
    }
    void removeWatch(int) override { --held_; }

private:
    int limit_;
    int held_ = 0;
    int next_ = 0;
};

TEST(WatchSessionProblems, AFolderThatCannotBeReadFailsThePagesAboveItUntilItCanBe) {
    testing::FakeFileSystem disk;
    disk.addFolder("/r");
    disk.addFolder("/r/a");
    disk.addFolder("/r/a/locked");
    disk.addFile("/r/a/locked/f", 5);
    disk.addFile("/r/a/ok.txt", 3);
    disk.node("/r/a/locked").denied = true;
    testing::CountingWatcher watcher;
    testing::FixedClock clock(LocalDateTime{2026, 12, 16, 1, 0, 0});
    RecordingWatchView view;
    PageSettings page;
    RunSettings run;
    WatchSession session(disk, watcher, clock, view, page, run, "/r/");
    ASSERT_TRUE(session.start({}).has_value());
    // As a full run finds them: the folder itself, and every size cell that counts it.
    const std::vector<std::string> failed{"/r/a/locked/index.html: permission denied",
                                          "/r/a/index.html: permission denied",
                                          "/r/index.html: permission denied"};
    EXPECT_EQ(view.failed, failed);
    EXPECT_FALSE(disk.has("/r/index.html"));

    view.failed.clear();
    disk.node("/r/a/locked").denied = false;
    EXPECT_TRUE(session.take(WatchEvent{watcher.byFolder.at("/r/a/locked/"), IN_ATTRIB, 0, ""}));
    ASSERT_TRUE(session.update({}).has_value());
    EXPECT_EQ(view.failed, std::vector<std::string>{});
    ASSERT_TRUE(disk.has("/r/index.html"));
    // The folder row of "a" counts f, ok.txt and the two pages below.
    const std::uint64_t below =
        5 + 3 + disk.node("/r/a/index.html").size + disk.node("/r/a/locked/index.html").size;
    EXPECT_NE(disk.content("/r/index.html").find(">" + std::to_string(below) + "</TD>"),
              std::string::npos);
}

TEST_F(WatchSessionTest, TheWatchLimitIsReportedWithTheCountNeededAndNothingWritten) {
    fullRun();
    const auto before = pages();
    LimitedWatcher watcher(4);
    WatchSession limited(fileSystem, watcher, clock, view, pageSettings, run, site.path());
    auto started = limited.start({});
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error().kind, WatchFailure::Kind::WatchLimit);
    EXPECT_EQ(started.error().watches, 4u);
    EXPECT_EQ(started.error().folders, 6u);
    EXPECT_EQ(changed(before, pages()), std::set<std::string>{});
}

// Folder moves whose notices come where no watch is yet, or are lost: the session must keep
// every folder watched once, and never loop.
struct UnseenMove {
    const char* name;
    std::function<void(const TempDir& site)> make;
    bool overflow;                  // the queue overflowed meanwhile
    std::vector<const char*> later; // files written afterwards, each of which must reach its page
};

const UnseenMove unseenMoves[] = {
    {"into_a_folder_made_just_before",
     [](const TempDir& site) {
         // The new folder's parent is listed before the old one's.
         site.makeFolder("new");
         fs::rename(site / "a/b", site / "new/b");
     },
     false,
     {"new/b/later.txt", "new/b/c/later.txt", "new/b/sib/later.txt"}},
    {"into_its_own_former_subfolder",
     [](const TempDir& site) {
         // The second move lands in a folder that is not watched yet.
         site.makeFolder("archive");
         fs::rename(site / "a/b", site / "archive/b");
         fs::rename(site / "a", site / "archive/b/a");
     },
     false,
     {"archive/later.txt", "archive/b/later.txt", "archive/b/a/x/later.txt",
      "archive/b/c/later.txt"}},
    {"up_the_tree_while_the_queue_overflowed",
     [](const TempDir& site) { fs::rename(site / "a/b/c", site / "c"); },
     true,
     {"c/later.txt", "a/b/later.txt"}},
    {"into_a_new_folder_while_the_queue_overflowed",
     [](const TempDir& site) {
         site.makeFolder("n");
         fs::rename(site / "a/b", site / "n/b");
     },
     true,
     {"n/b/c/later.txt", "n/b/sib/later.txt"}},
    {"down_the_tree_while_the_queue_overflowed",
     [](const TempDir& site) { fs::rename(site / "a/x", site / "a/b/c/x"); },
     true,
     {"a/b/c/x/later.txt"}},
};

void PrintTo(const UnseenMove& move, std::ostream* out) {
    *out << move.name;
}

class UnseenMoveTest : public WatchSessionTest, public ::testing::WithParamInterface<UnseenMove> {};

TEST_P(UnseenMoveTest, EveryFolderStaysWatchedAndLaterFilesReachTheirPages) {
    const UnseenMove& move = GetParam();
    startWatching();
    move.make(site);
    if (move.overflow) {
        (void)inotify->readEvents(); // lost, as in an overflow
        EXPECT_TRUE(session->take(WatchEvent{-1, IN_Q_OVERFLOW, 0, ""}));
    }
    settle();
    EXPECT_EQ(view.failed, std::vector<std::string>{});
    EXPECT_EQ(session->tree().watchCount(), session->folderCount());
    expectFullRunRewritesNothing();

    for (const char* file : move.later)
        site.writeFile(file, "later");
    settle();
    for (const std::string file : move.later) {
        const std::string folder = file.substr(0, file.rfind('/') + 1);
        EXPECT_NE(readFile(page(folder)).find("later.txt"), std::string::npos) << file;
    }
    EXPECT_EQ(session->tree().watchCount(), session->folderCount());
    expectFullRunRewritesNothing();
}

INSTANTIATE_TEST_SUITE_P(Moves, UnseenMoveTest, ::testing::ValuesIn(unseenMoves),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(WatchSessionTest, TheWatchLimitReachedMidWatchWritesThePagesOfTheBurstFirst) {
    fullRun();
    LimitedWatcher watcher(6); // the tree's folders, and not one more
    WatchSession limited(fileSystem, watcher, clock, view, pageSettings, run, site.path());
    ASSERT_TRUE(limited.start({}).has_value());
    const auto watchOf = [&](const std::string& folder) {
        const WatchedFolder* at = &limited.tree().root();
        for (const auto& name : fs::path(folder))
            at = at->children.at(name.string()).get();
        return at->watch;
    };
    site.makeFolder("a/x/more");
    site.writeFile("a/b/c/burst.txt", "burst");
    EXPECT_TRUE(limited.take(WatchEvent{watchOf("a/x"), IN_CREATE | IN_ISDIR, 0, "more"}));
    EXPECT_TRUE(limited.take(WatchEvent{watchOf("a/b/c"), IN_CREATE, 0, "burst.txt"}));
    auto updated = limited.update({});
    ASSERT_FALSE(updated.has_value());
    EXPECT_EQ(updated.error().kind, WatchFailure::Kind::WatchLimit);
    EXPECT_EQ(updated.error().watches, 6u);
    EXPECT_EQ(updated.error().folders, 7u);
    EXPECT_NE(readFile(page("a/b/c/")).find("burst.txt"), std::string::npos);
    EXPECT_NE(readFile(page("a/x/")).find("more/index.html"), std::string::npos);
    EXPECT_TRUE(fs::exists(page("a/x/more/")));
    expectFullRunRewritesNothing();
}

TEST(WatchSessionMounts, AFolderUnmountedIsListedAndWatchedAgainWithItsParent) {
    testing::FakeFileSystem disk;
    disk.addFolder("/r");
    disk.addFolder("/r/a");
    disk.addFolder("/r/a/mnt");
    disk.addFolder("/r/a/mnt/inside");
    disk.addFile("/r/a/mnt/mounted.txt", 7);
    testing::CountingWatcher watcher;
    testing::FixedClock clock(LocalDateTime{2026, 12, 16, 1, 0, 0});
    RecordingWatchView view;
    PageSettings page;
    RunSettings run;
    WatchSession session(disk, watcher, clock, view, page, run, "/r/");
    ASSERT_TRUE(session.start({}).has_value());
    const int mountWatch = watcher.byFolder.at("/r/a/mnt/");

    // Beneath the mount: another folder, with other files.
    disk.remove("/r/a/mnt");
    disk.addFolder("/r/a/mnt");
    disk.addFile("/r/a/mnt/beneath.txt", 3);
    EXPECT_TRUE(session.take(WatchEvent{mountWatch, IN_UNMOUNT, 0, ""}));
    EXPECT_FALSE(session.take(WatchEvent{mountWatch, IN_IGNORED, 0, ""}));
    ASSERT_TRUE(session.update({}).has_value());
    EXPECT_EQ(view.failed, std::vector<std::string>{});
    EXPECT_NE(watcher.byFolder.at("/r/a/mnt/"), mountWatch); // watched afresh
    EXPECT_EQ(session.folderCount(), 3u);
    EXPECT_EQ(session.tree().watchCount(), 3u);
    EXPECT_NE(disk.content("/r/a/mnt/index.html").find("beneath.txt"), std::string::npos);
    EXPECT_EQ(disk.content("/r/a/mnt/index.html").find("mounted.txt"), std::string::npos);

    // Its changes are heard again.
    disk.addFile("/r/a/mnt/later.txt", 1);
    EXPECT_TRUE(
        session.take(WatchEvent{watcher.byFolder.at("/r/a/mnt/"), IN_CREATE, 0, "later.txt"}));
    ASSERT_TRUE(session.update({}).has_value());
    EXPECT_NE(disk.content("/r/a/mnt/index.html").find("later.txt"), std::string::npos);
}

// Seeded churn: random creates, appends, deletes, renames and moves of files and folders across
// levels, in bursts of several changes between two settles (so a folder is often moved into or
// under one made in the same burst, before it is watched). Once quiet, the watcher's pages
// must be what a fresh full run writes. The seed is printed on a failure and replays it.
class WatchChurnTest : public WatchSessionTest, public ::testing::WithParamInterface<unsigned> {
protected:
    struct Listing {
        std::vector<std::string> folders{""}; // relative, ending with "/"; "" is the top
        std::vector<std::string> files;
    };

    Listing listing() const {
        Listing found;
        const std::string leaf = run.FileName + "." + run.CodeSelect.text();
        for (const auto& item : fs::recursive_directory_iterator(site.path())) {
            const std::string relative = item.path().string().substr(site.path().size());
            if (item.is_directory()) {
                found.folders.push_back(relative + "/");
            } else if (item.path().filename() != leaf) {
                found.files.push_back(relative);
            }
        }
        std::ranges::sort(found.folders);
        std::ranges::sort(found.files);
        return found;
    }

    // Random bursts of changes, then the bar of watch mode.
    void churn();

    // One random change; says what it did, for the trace.
    std::string change(std::mt19937& random, int& made) {
        const Listing now = listing();
        const auto pick = [&](const std::vector<std::string>& from) -> const std::string& {
            return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
        };
        const std::string name = "n" + std::to_string(made++);
        std::error_code ignored;
        switch (std::uniform_int_distribution<int>(0, 8)(random)) {
        case 0:
        case 1: {
            const std::string file = pick(now.folders) + name + ".txt";
            site.writeFile(file,
                           std::string(std::uniform_int_distribution<int>(0, 300)(random), 'x'));
            return "create " + file;
        }
        case 2: {
            const std::string folder = pick(now.folders) + name;
            site.makeFolder(folder);
            return "mkdir " + folder;
        }
        case 3:
            if (now.files.empty()) return "none";
            append(site.path() + pick(now.files), std::string(40, 'y'));
            return "append";
        case 4: {
            if (now.files.empty()) return "none";
            const std::string file = pick(now.files);
            fs::remove(site / file, ignored);
            return "delete " + file;
        }
        case 5: {
            if (now.files.empty()) return "none";
            const std::string file = pick(now.files);
            const std::string to = pick(now.folders) + name + ".dat";
            fs::rename(site / file, site / to, ignored);
            return "move " + file + " to " + to;
        }
        case 6: {
            if (now.folders.size() < 2) return "none";
            const std::string folder = pick(now.folders);
            if (folder.empty()) return "none";
            fs::remove_all(site / folder, ignored);
            return "rmdir " + folder;
        }
        default: {
            // A folder moved or renamed, anywhere but into itself.
            if (now.folders.size() < 2) return "none";
            const std::string folder = pick(now.folders);
            const std::string into = pick(now.folders);
            if (folder.empty() || into.starts_with(folder)) return "none";
            fs::rename(site / folder, site / (into + name), ignored);
            return "move " + folder + " to " + into + name;
        }
        }
    }
};

TEST_P(WatchChurnTest, OnceQuietThePagesAreWhatAFullRunWrites) {
    churn();
}

INSTANTIATE_TEST_SUITE_P(Seeds, WatchChurnTest, ::testing::Range(1u, 81u));

// The same churn under publishing rules that it keeps meeting: excluded names and folders come
// and go, and the ignore files themselves are appended to, moved and removed with the rest.
class WatchChurnRulesTest : public WatchChurnTest {
protected:
    void SetUp() override {
        WatchChurnTest::SetUp();
        run.rules.excludes = {"*.dat", "n1*/"};
        site.writeFile(".brevlaneignore", "n2*\n!n2*.txt\n");
        site.writeFile("a/.brevlaneignore", "/b/sib/\n");
        site.writeFile("a/x/.hidden.txt", "dot");
    }
};

TEST_P(WatchChurnRulesTest, OnceQuietThePagesAreWhatAFullRunWrites) {
    churn();
}

INSTANTIATE_TEST_SUITE_P(Seeds, WatchChurnRulesTest, ::testing::Range(1u, 41u));

void WatchChurnTest::churn() {
    const unsigned seed = GetParam();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Half the seeds watch from the first run's reading, as the command line does.
    fromRun = seed % 2 == 0;
    startWatching();
    int made = 0;
    std::string done;
    for (int burst = 0; burst < 8; ++burst) {
        const int inBurst = std::uniform_int_distribution<int>(1, 6)(random);
        for (int i = 0; i < inBurst; ++i)
            done += change(random, made) + "; ";
        settle();
    }
    SCOPED_TRACE(done);
    EXPECT_EQ(view.failed, std::vector<std::string>{});
    expectFullRunRewritesNothing();
}

} // namespace
} // namespace brevlane
