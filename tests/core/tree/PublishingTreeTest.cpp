/*
 * Publishes one sample web root under different rules and compares the pages found on disk, and
 * the links in them, with a table of expected results. Each table case goes through a run with
 * sizes, a run without them, and a watch session that is started on an empty site before the tree
 * is made. The fixture holds the site, the settings and the event log that these share; settings
 * must be in place before a run or session starts. A separate test checks that what the rules
 * leave out adds nothing to the folder sizes.
 */
#include "FixedClock.h"
#include "RecordingRunView.h"
#include "TempDir.h"
#include "core/platform/PosixFileSystem.h"
#include "core/run/Run.h"
#include "core/watch/Inotify.h"
#include "core/watch/WatchSession.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace brevlane {
namespace {

namespace fs = std::filesystem;
using testing::FixedClock;
using testing::RecordingRunView;
using testing::RecordingTimer;
using testing::TempDir;

using Listing = std::set<std::string>; // names as the page links them, folders with a "/"

// A web root with private files, build output and backups, and rules in two ignore files.
void makeTree(const TempDir& site) {
    for (const char* folder :
         {".git/objects", ".well-known", "build", "docs", "src/gen", "src/lib/deep", "logs"})
        site.makeFolder(folder);
    const std::pair<const char*, const char*> files[] = {
        {".env", "secret"},
        {".htaccess", "deny"},
        {".git/config", "c"},
        {".git/objects/ab", "o"},
        {".well-known/security.txt", "s"},
        {"a.txt", "a"},
        {"notes.bak", "nb"},
        {"build/out.o", "oo"},
        {"docs/guide.md", "guide"},
        {"docs/draft.md", "draft"},
        {"docs/old.bak", "old"},
        {"src/main.c", "m"},
        {"src/gen/x.c", "x"},
        {"src/lib/y.c", "y"},
        {"src/lib/deep/z.c", "z"},
        {"logs/app.log", "app"},
        {"logs/keep.log", "keep"},
        // A deeper file over a shallower one: the backups of docs are published.
        {"docs/.brevlaneignore", "!*.bak\ndraft.md\n"},
        {".brevlaneignore", "# what stays private\n"
                            "*.bak\n"
                            "build/\n"
                            "!build/out.o\n" // inside an excluded folder: no way back
                            "logs/*\n"
                            "!logs/keep.log\n"
                            "/src/**/deep\n"
                            "!.well-known/\n"},
    };
    for (const auto& [path, content] : files)
        site.writeFile(path, content);
}

// Folders are written relative to the site, with a "/" at the end, and "" is the top. The set of
// pages must be complete, but listings may name only the pages a case is about.
struct TreeCase {
    const char* name;
    bool hidden = false;
    std::vector<std::string> excludes;
    std::set<std::string> pages;             // folders that get a page
    std::map<std::string, Listing> listings; // what some of those pages list
};

const std::set<std::string> defaultPages = {"",     ".well-known/", "docs/",   "logs/",
                                            "src/", "src/gen/",     "src/lib/"};

// Works on its own copy, so defaultPages is unchanged. Removal comes last: a folder in both lists
// ends up absent.
std::set<std::string> with(std::set<std::string> pages, std::initializer_list<const char*> more,
                           std::initializer_list<const char*> less = {}) {
    for (const char* page : more)
        pages.insert(page);
    for (const char* page : less)
        pages.erase(page);
    return pages;
}

const TreeCase treeCases[] = {
    {.name = "TheFilesAndTheDotRule",
     .excludes = {},
     .pages = defaultPages,
     .listings = {{"", {".well-known/", "docs/", "logs/", "src/", "a.txt"}},
                  {"docs/", {"guide.md", "old.bak"}},
                  {"logs/", {"keep.log"}},
                  {"src/", {"gen/", "lib/", "main.c"}},
                  {"src/lib/", {"y.c"}},
                  {".well-known/", {"security.txt"}}}},
    {.name = "HiddenListsDotNamesButNeverTheIgnoreFile",
     .hidden = true,
     .excludes = {},
     .pages = with(defaultPages, {".git/", ".git/objects/"}),
     .listings =
         {{"", {".git/", ".well-known/", "docs/", "logs/", "src/", ".env", ".htaccess", "a.txt"}},
          {"docs/", {"guide.md", "old.bak"}},
          {".git/", {"objects/", "config"}}}},
    {.name = "ExcludesApplyOverTheFiles",
     .excludes = {"keep.log", "!notes.bak", "!build/"},
     .pages = with(defaultPages, {"build/"}),
     .listings = {{"", {".well-known/", "build/", "docs/", "logs/", "src/", "a.txt", "notes.bak"}},
                  {"logs/", {}},
                  {"build/", {"out.o"}}}},
    {.name = "AnchoredExcludesAndFoldersOnly",
     .excludes = {"src/gen", "main.c/", "/guide.md"},
     .pages = with(defaultPages, {}, {"src/gen/"}),
     .listings = {{"src/", {"lib/", "main.c"}}, {"docs/", {"guide.md", "old.bak"}}}},
    {.name = "DoubleStarAcrossFolders",
     .excludes = {"**/lib", "src/**/*.c"},
     .pages = with(defaultPages, {}, {"src/lib/"}),
     .listings = {{"src/", {"gen/"}}, {"src/gen/", {}}}},
};

// The names a page links, from its rows; its own page and the pages of its subfolders aside.
Listing linked(const std::string& page) {
    Listing names;
    const std::string text = testing::readFile(page);
    for (std::size_t at = text.find("HREF=\""); at != std::string::npos;
         at = text.find("HREF=\"", at)) {
        // Steps over the six characters of HREF=" to the start of the target; the next search goes
        // on from there, so the loop always moves forward.
        at += 6;
        std::string target = text.substr(at, text.find('"', at) - at);
        if (target == "index.html") continue;
        // Cuts the ten characters of "index.html" and keeps the slash: "docs/index.html" becomes
        // "docs/", the form the table uses for a folder.
        if (target.ends_with("/index.html")) target.resize(target.size() - 10);
        names.insert(target);
    }
    return names;
}

enum class Mode { Run, RunWithoutSizes, Watch };

class PublishingFixture : public ::testing::Test {
protected:
    // Clears the log first, so a failure message shows this run's events only. The driver is given
    // a copy of the settings, so the fixture's own stay as the test set them for a later watch
    // session.
    RunOutcome fullRun() {
        events.clear();
        RecordingRunView view(events, site.path());
        RecordingTimer timer(events);
        RunReport report;
        RunSettings settings = run;
        RunDriver driver({fileSystem, clock, view, view, timer, page, settings, report});
        driver.setOptions({.jobs = 3});
        return driver.CreateFiles();
    }

    std::set<std::string> pages() const {
        std::set<std::string> found;
        // The site's path ends in "/", which parent_path() drops for the top folder. With "/t/" (3
        // characters), "/t/docs" is cut at 2 to "/docs" and becomes "/docs/", while "/t" gives an
        // empty string and becomes "/". Taking off the first character below then leaves "docs/"
        // and "".
        for (const auto& item : fs::recursive_directory_iterator(site.path()))
            if (item.path().filename() == "index.html")
                found.insert(item.path().parent_path().string().substr(site.path().size() - 1) +
                             "/");
        std::set<std::string> relative;
        for (const std::string& folder : found)
            relative.insert(folder.substr(1));
        return relative;
    }

    TempDir site;
    PosixFileSystem fileSystem;
    FixedClock clock{LocalDateTime{2026, 12, 1, 10, 0, 0}};
    std::vector<std::string> events;
    PageSettings page;
    RunSettings run;
};

class PublishingTreeTest : public PublishingFixture,
                           public ::testing::WithParamInterface<std::tuple<TreeCase, Mode>> {
protected:
    void SetUp() override {
        const TreeCase& c = std::get<0>(GetParam());
        run.rules.showHidden = c.hidden;
        run.rules.excludes = c.excludes;
        // Watch mode shows sizes too; only RunWithoutSizes turns them off.
        page.cFileSize = std::get<1>(GetParam()) != Mode::RunWithoutSizes;
    }
};

// Ignores successful updates and gathers every kind of failure in one list, so a single comparison
// with an empty list shows that nothing went wrong.
class SilentWatchView final : public WatchView {
public:
    void pageUpdated(const std::string&) override {}
    void pageFailed(const std::string& path, const Failure& failure) override {
        failed.push_back(path + ": " + failure.reason());
    }
    void folderUnwatched(const std::string& folder, int) override { failed.push_back(folder); }
    void ignoreFileFailed(const Failure& failure) override { failed.push_back(failure.path); }
    std::vector<std::string> failed;
};

// The same tree and rules give the same pages whether a run meets the tree whole or watch mode
// sees it appear piece by piece.
TEST_P(PublishingTreeTest, OnlyWhatTheRulesAllowIsListedWalkedAndPaged) {
    const auto& [c, mode] = GetParam();
    if (mode == Mode::Watch) {
        // On a site that is still empty, so the session starts from a finished run and everything
        // in the tree is new to it.
        ASSERT_EQ(fullRun(), RunOutcome::Done);
        auto inotify = Inotify::open();
        ASSERT_TRUE(inotify.has_value());
        SilentWatchView view;
        SystemClock systemClock;
        WatchSession session(fileSystem, *inotify, systemClock, view, page, run, site.path());
        // Must come before makeTree, or the tree would be there from the start instead of arriving
        // as events.
        ASSERT_TRUE(session.start({}).has_value());
        makeTree(site);
        // An update writes pages into watched folders, which can raise events of its own; the
        // further rounds take those in and must leave the result as it is.
        for (int round = 0; round < 3; ++round) {
            for (const WatchEvent& event : inotify->readEvents())
                session.take(event);
            ASSERT_TRUE(session.update({}).has_value());
        }
        EXPECT_EQ(view.failed, std::vector<std::string>{});
        // No folder left out is watched: one watch for each folder that has a page.
        EXPECT_EQ(session.folderCount(), c.pages.size());
    } else {
        makeTree(site);
        ASSERT_EQ(fullRun(), RunOutcome::Done) << ::testing::PrintToString(events);
    }
    EXPECT_EQ(pages(), c.pages);
    for (const auto& [folder, listing] : c.listings)
        EXPECT_EQ(linked(site.path() + folder + "index.html"), listing) << "page of /" << folder;
}

// The size cell after the link to `target` on the page.
std::string sizeCell(const std::string& page, const std::string& target) {
    const std::string text = testing::readFile(page);
    // The closing quote is part of the search, so the target must match as a whole: a folder is
    // asked for as "logs/index.html", not "logs/".
    const auto link = text.find("HREF=\"" + target + "\"");
    if (link == std::string::npos) return "no row";
    // Goes past the end of the name cell to the next "<TD", then past that tag's ">", so
    // attributes on the cell do not matter. The text up to the next "<" is the size.
    const auto cell = text.find("<TD", text.find("</A></TD>", link));
    const auto start = text.find('>', cell) + 1;
    return text.substr(start, text.find('<', start) - start);
}

using PublishingSizeTest = PublishingFixture;

TEST_F(PublishingSizeTest, WhatTheRulesLeaveOutCountsInNoTotal) {
    makeTree(site);
    ASSERT_EQ(fullRun(), RunOutcome::Done);
    const std::string top = site.path() + "index.html";
    // A folder's size counts the pages written below it, unless the rules leave them out too.
    const auto plusPages = [&](std::uint64_t bytes, std::initializer_list<const char*> folders) {
        // Page lengths are read from disk after the run, so the expected totals hold when the page
        // layout changes; only the bytes of the sample files are fixed numbers.
        for (const char* folder : folders)
            bytes += std::filesystem::file_size(site.path() + folder + "index.html");
        return std::to_string(bytes);
    };
    EXPECT_EQ(sizeCell(top, "logs/index.html"), "4"); // keep.log; "logs/*" leaves its page out
    // "guide" is 5 bytes and "old" is 3, which makes 8; draft.md is left out by the ignore file in
    // docs.
    EXPECT_EQ(sizeCell(top, "docs/index.html"), plusPages(8, {"docs/"})); // guide.md, old.bak
    // Not src/lib/deep/z.c, nor a page there.
    EXPECT_FALSE(std::filesystem::exists(site.path() + "src/lib/deep/index.html"));
    // main.c, gen/x.c and lib/y.c hold one byte each, which makes 3, and each of their folders
    // adds its page.
    EXPECT_EQ(sizeCell(top, "src/index.html"), plusPages(3, {"src/", "src/gen/", "src/lib/"}));
    EXPECT_EQ(sizeCell(top, ".well-known/index.html"), plusPages(1, {".well-known/"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, PublishingTreeTest,
                         ::testing::Combine(::testing::ValuesIn(treeCases),
                                            ::testing::Values(Mode::Run, Mode::RunWithoutSizes,
                                                              Mode::Watch)),
                         [](const auto& tested) {
                             // The mode is part of the name because every tree case runs once in
                             // each of the three modes: 5 cases make 15 tests.
                             const Mode mode = std::get<1>(tested.param);
                             return std::string(std::get<0>(tested.param).name) +
                                    (mode == Mode::Run               ? "_Run"
                                     : mode == Mode::RunWithoutSizes ? "_RunWithoutSizes"
                                                                     : "_Watch");
                         });

} // namespace
} // namespace brevlane
