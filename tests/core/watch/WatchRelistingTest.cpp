#include "CountingWatcher.h"
#include "FakeFileSystem.h"
#include "FixedClock.h"
#include "core/watch/WatchSession.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/inotify.h>
#include <vector>

namespace brevlane {
namespace {

class SilentView final : public WatchView {
public:
    void pageUpdated(const std::string&) override {}
    void pageFailed(const std::string& path, const Failure& failure) override {
        failed.push_back(path + ": " + failure.reason());
    }
    void folderUnwatched(const std::string&, int) override {}
    void ignoreFileFailed(const Failure&) override {}
    std::vector<std::string> failed;
};

struct RelistCase {
    const char* name;
    bool sizeColumn;
    // The folders listed after the change, and how often; no other is. The fake reads a single
    // entry by listing its folder, so a folder whose page is rewritten counts twice: once for
    // its page, once for the new page's own entry.
    std::map<std::string, int> listed;
};

const RelistCase relistCases[] = {
    // The size cells above the folder change with it: each ancestor is listed for its page.
    {"with_sizes", true, {{"/r/", 2}, {"/r/a/", 2}, {"/r/a/b/", 2}, {"/r/a/b/c/", 2}}},
    // Only the folder's page is built, and it shows nothing that changed.
    {"without_sizes", false, {{"/r/a/b/c/", 1}}},
};

void PrintTo(const RelistCase& relist, std::ostream* out) {
    *out << relist.name;
}

class WatchRelistingTest : public ::testing::TestWithParam<RelistCase> {};

// Entries are not kept between changes, so a page is built from a new listing of its folder:
// a file changed in place must cost that folder's listing and its ancestors', never the tree's.
TEST_P(WatchRelistingTest, AFileChangedInPlaceListsItsFolderAndTheFoldersAboveOnly) {
    const RelistCase& relist = GetParam();
    testing::FakeFileSystem disk;
    const std::vector<std::string> folders{"/r",         "/r/a",   "/r/a/b", "/r/a/b/c",
                                           "/r/a/b/sib", "/r/a/x", "/r/y"};
    for (const std::string& folder : folders) {
        disk.addFolder(folder);
        disk.addFile(folder + "/f.txt", 10);
    }
    testing::CountingWatcher watcher;
    testing::FixedClock clock(LocalDateTime{2026, 12, 16, 1, 0, 0});
    SilentView view;
    PageSettings page;
    page.cFileSize = relist.sizeColumn;
    RunSettings run;
    WatchSession session(disk, watcher, clock, view, page, run, "/r/");
    ASSERT_TRUE(session.start({}).has_value());
    std::map<std::string, int> before;
    for (const std::string& folder : folders)
        before[folder + "/"] = disk.readFolderCalls(folder);

    disk.node("/r/a/b/c/f.txt").size = 123456;
    ASSERT_TRUE(session.take(WatchEvent{watcher.byFolder.at("/r/a/b/c/"), IN_MODIFY, 0, "f.txt"}));
    ASSERT_TRUE(session.update({}).has_value());

    std::map<std::string, int> listed;
    for (const auto& [folder, count] : before)
        if (const int more = disk.readFolderCalls(folder) - count; more > 0) listed[folder] = more;
    EXPECT_EQ(listed, relist.listed);
    EXPECT_EQ(view.failed, std::vector<std::string>{});
    // The page shows the file's new size, read by the new listing.
    if (relist.sizeColumn) {
        EXPECT_NE(disk.content("/r/a/b/c/index.html").find(">123456</TD>"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Columns, WatchRelistingTest, ::testing::ValuesIn(relistCases),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace brevlane
