#include "core/pages/JsonListing.h"

#include "FakeFileSystem.h"
#include "FixedClock.h"
#include "RecordingRunView.h"
#include "TempDir.h"
#include "core/platform/PosixFileSystem.h"
#include "core/run/Run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace brevlane {
namespace {

using testing::FakeFileSystem;
using testing::RecordingRunView;
using testing::RecordingTimer;

constexpr std::int64_t march5th2021 = 1614902400;   // 2021-03-05T00:00:00Z
constexpr std::int64_t january2nd2020 = 1577923200; // 2020-01-02T00:00:00Z

// /site/docs with a subfolder (1000 bytes inside), a link to a folder, a file with a hostile
// name whose times differ, and its own old listing.
class JsonListingTest : public ::testing::Test {
protected:
    JsonListingTest() {
        fs.addFolder("/site");
        fs.addFolder("/site/docs");
        fs.addFolder("/site/docs/sub dir", march5th2021);
        fs.addFile("/site/docs/sub dir/a.pdf", 1000);
        fs.addFolder("/site/docs/elsewhere", march5th2021);
        fs.node("/site/docs/elsewhere").link = true;
        fs.addFile("/site/docs/q\"<b>\xff.txt", 12, january2nd2020);
        fs.node("/site/docs/q\"<b>\xff.txt").modified = march5th2021 + 3723;
        fs.addFile("/site/docs/index.json", 99);
    }

    // Runs over the whole tree; the events the run told.
    std::vector<std::string> run(PublishOptions publish, const std::string& kind = "html") {
        std::vector<std::string> events;
        RecordingRunView view{events};
        RecordingTimer timer{events};
        RunSettings settings;
        settings.Address = "/site";
        settings.CodeSelect = kind == "asp" ? ListingKind::asp() : ListingKind::html();
        RunReport report;
        const testing::FixedClock clock({2004, 12, 14, 9, 5, 7});
        RunDriver driver({fs, clock, view, view, timer, page, settings, report});
        brevlane::Run(fs, clock, page, settings, 1, publish).execute(driver);
        return events;
    }

    // The row of a folder's own page in its listing, last of the entries or not.
    std::string ownPage(const std::string& folder, bool more = true) const {
        return R"({"name": "index.html", "type": "file", "size": )" +
               std::to_string(fs.content(folder + "index.html").size()) +
               R"(, "created": "2004-12-14T09:05:07Z", "modified": "2004-12-14T09:05:07Z", )"
               R"("href": "index.html"})" +
               (more ? ",\n" : "");
    }

    FakeFileSystem fs;
    PageSettings page;
};

TEST_F(JsonListingTest, ListsThePageRowsInPageOrderWithBothTimesAndTheirLinks) {
    run(PublishOptions{.json = true});
    EXPECT_EQ(
        fs.content("/site/docs/index.json"),
        "{\"folder\": \"docs/\", \"entries\": [\n"
        R"({"name": "elsewhere", "type": "link", "size": null, "created": "2021-03-05T00:00:00Z", )"
        R"("modified": "2021-03-05T00:00:00Z", "href": "elsewhere/"},)"
        "\n"
        R"({"name": "sub dir", "type": "folder", "size": )" +
            // a.pdf, and the page and listing written there.
            std::to_string(1000 + fs.content("/site/docs/sub dir/index.html").size() +
                           fs.content("/site/docs/sub dir/index.json").size()) +
            R"(, "created": "2021-03-05T00:00:00Z", )"
            // A folder's modified time is the newest of what it lists: its file of 1970.
            R"("modified": "1970-01-01T00:00:00Z", "href": "sub%20dir/index.html"},)"
            "\n" +
            // The page is listed as it stands once written: its size, the run's time.
            ownPage("/site/docs/") +
            R"({"name": "q\"\u003cb\u003e\udcff.txt", "type": "file", "size": 12, )"
            R"("created": "2020-01-02T00:00:00Z", "modified": "2021-03-05T01:02:03Z", )"
            R"("href": "q%22%3Cb%3E%FF.txt"})"
            "\n]}\n");
    // The top's folder is empty, and an empty folder has no entries but its page.
    EXPECT_TRUE(fs.content("/site/index.json").starts_with("{\"folder\": \"\", \"entries\": [\n"));
    EXPECT_EQ(
        fs.content("/site/docs/sub dir/index.json"),
        "{\"folder\": \"docs/sub dir/\", \"entries\": [\n"
        R"({"name": "a.pdf", "type": "file", "size": 1000, "created": "1970-01-01T00:00:00Z", )"
        R"("modified": "1970-01-01T00:00:00Z", "href": "a.pdf"},)"
        "\n" +
            ownPage("/site/docs/sub dir/", false) + "\n]}\n");
}

TEST_F(JsonListingTest, FollowsTheFileTypesAndColumnsOfThePage) {
    page.FileList = {"TXT"};
    page.cFileSize = false;
    run(PublishOptions{.json = true});
    const std::string& text = fs.content("/site/docs/index.json");
    EXPECT_EQ(text.find("index.json"), std::string::npos);
    // Without the size column no folder total is worked out; a file's size is at hand.
    EXPECT_NE(text.find(R"("name": "sub dir", "type": "folder", "size": null)"), std::string::npos);
    EXPECT_NE(text.find(R"("type": "file", "size": 12)"), std::string::npos);
}

TEST_F(JsonListingTest, AFileWhoseMetadataCannotBeReadHasNoSizeOrTimes) {
    fs.addFile("/site/docs/locked.bin", 5);
    fs.node("/site/docs/locked.bin").denied = true;
    page.cFileSize = false; // a total over it would stop the run
    run(PublishOptions{.json = true});
    EXPECT_NE(fs.content("/site/docs/index.json")
                  .find(R"({"name": "locked.bin", "type": "file", "size": null, )"
                        R"("created": null, "modified": null, "href": "locked.bin"},)"),
              std::string::npos);
}

TEST_F(JsonListingTest, IsWrittenOnlyWhenAsked) {
    run({});
    EXPECT_EQ(fs.content("/site/docs/index.json"), std::string()); // the file made above
    EXPECT_FALSE(fs.has("/site/index.json"));
}

// On disk: once the pages and listings have come to rest, a run leaves every listing alone.
TEST(JsonListingOnDisk, IsReplacedOnlyWhenItChanges) {
    testing::TempDir dir;
    dir.makeFolder("site/docs");
    dir.writeFile("site/docs/a.txt", "abc");
    PosixFileSystem fs;
    PageSettings page;
    RunSettings settings;
    settings.Address = dir / "site";
    const auto runOnce = [&] {
        std::vector<std::string> events;
        RecordingRunView view{events};
        RecordingTimer timer{events};
        RunReport report;
        // Pages and listings are dated by the clock the file system keeps.
        const SystemClock clock;
        RunDriver driver({fs, clock, view, view, timer, page, settings, report});
        EXPECT_EQ(brevlane::Run(fs, clock, page, settings, 2, {.json = true}).execute(driver),
                  RunOutcome::Done);
    };
    const auto inode = [&](const std::string& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_ino;
    };
    // The pages list the listings and the listings the pages: a few runs bring both to rest.
    std::string before = "none yet";
    for (int round = 0; round < 4; ++round) {
        runOnce();
        const std::string now = testing::readFile(dir / "site/docs/index.json");
        if (now == before) break;
        before = now;
    }
    const auto top = inode(dir / "site/index.json");
    const auto docs = inode(dir / "site/docs/index.json");
    runOnce();
    EXPECT_EQ(inode(dir / "site/index.json"), top);
    EXPECT_EQ(inode(dir / "site/docs/index.json"), docs);
    EXPECT_NE(before.find(R"("name": "a.txt", "type": "file", "size": 3)"), std::string::npos);
}

TEST_F(JsonListingTest, ServerScriptPagesGetTheListingOfTheRun) {
    run(PublishOptions{.json = true}, "asp");
    EXPECT_TRUE(fs.has("/site/docs/index.asp"));
    EXPECT_NE(fs.content("/site/docs/index.json").find(R"("href": "sub%20dir/index.asp")"),
              std::string::npos);
}

} // namespace
} // namespace brevlane
