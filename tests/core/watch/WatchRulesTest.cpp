#include "FixedClock.h"
#include "RecordingRunView.h"
#include "TempDir.h"
#include "core/platform/PosixFileSystem.h"
#include "core/run/Run.h"
#include "core/watch/Inotify.h"
#include "core/watch/WatchSession.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace brevlane {
namespace {

namespace fs = std::filesystem;
using testing::FixedClock;
using testing::readFile;
using testing::RecordingRunView;
using testing::RecordingTimer;
using testing::TempDir;

class RulesWatchView final : public WatchView {
public:
    void pageUpdated(const std::string&) override {}
    void pageFailed(const std::string& path, const Failure& failure) override {
        failed.push_back(path + ": " + failure.reason());
    }
    void folderUnwatched(const std::string& folder, int) override { failed.push_back(folder); }
    void ignoreFileFailed(const Failure& failure) override { ignoreFailed.push_back(failure.path); }
    std::vector<std::string> failed;
    std::vector<std::string> ignoreFailed;
};

// Ignore files edited, made, removed and broken while the tree is watched.
class WatchRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        site.makeFolder("docs/old");
        site.makeFolder("logs");
        site.writeFile("a.txt", "a");
        site.writeFile("docs/guide.md", "guide");
        site.writeFile("docs/old/v1.md", "v1");
        site.writeFile("logs/app.log", "app");
        site.writeFile(".brevlaneignore", "logs/\n");
        fullRun();
        auto opened = Inotify::open();
        ASSERT_TRUE(opened.has_value());
        inotify.emplace(std::move(*opened));
        session.emplace(fileSystem, *inotify, clock, view, page, run, site.path());
        ASSERT_TRUE(session->start({}).has_value());
        settle();
    }

    void fullRun() {
        std::vector<std::string> events;
        RecordingRunView runView(events, site.path());
        RecordingTimer timer(events);
        RunReport report;
        RunSettings settings = run;
        RunDriver driver({fileSystem, fixedClock, runView, runView, timer, page, settings, report});
        ASSERT_EQ(driver.CreateFiles(), RunOutcome::Done) << ::testing::PrintToString(events);
    }

    void settle() {
        for (int round = 0; round < 3; ++round) {
            for (const WatchEvent& event : inotify->readEvents())
                session->take(event);
            ASSERT_TRUE(session->update({}).has_value());
        }
    }

    bool lists(const std::string& folder, const std::string& target) const {
        return readFile(site.path() + folder + "index.html").find("HREF=\"" + target + "\"") !=
               std::string::npos;
    }

    // Every page as it is on disk, by path.
    std::map<std::string, std::string> pageTexts() const {
        std::map<std::string, std::string> texts;
        for (const auto& item : fs::recursive_directory_iterator(site.path()))
            if (item.path().filename() == "index.html")
                texts[item.path().string()] = readFile(item.path().string());
        return texts;
    }

    // The bar of watch mode: a full run over the quiet tree would write every page as it is.
    void expectFullRunRewritesNothing() {
        const auto before = pageTexts();
        fullRun();
        EXPECT_EQ(pageTexts(), before);
    }

    TempDir site;
    PosixFileSystem fileSystem;
    SystemClock clock;
    FixedClock fixedClock{LocalDateTime{2026, 12, 1, 10, 0, 0}};
    PageSettings page;
    RunSettings run;
    RulesWatchView view;
    std::optional<Inotify> inotify;
    std::optional<WatchSession> session;
};

TEST_F(WatchRulesTest, AnEditedIgnoreFileAppliesAnewToItsSubtree) {
    ASSERT_FALSE(lists("", "logs/index.html"));
    ASSERT_FALSE(fs::exists(site / "logs/index.html"));
    ASSERT_TRUE(fs::exists(site / "docs/old/index.html"));
    const std::string oldPage = readFile(site / "docs/old/index.html");

    site.writeFile(".brevlaneignore", "old/\n*.md\n");
    settle();
    // What came back in is listed, walked and paged; what went out is left alone.
    EXPECT_TRUE(lists("", "logs/index.html"));
    EXPECT_TRUE(lists("logs/", "app.log"));
    EXPECT_FALSE(lists("docs/", "old/index.html"));
    EXPECT_FALSE(lists("docs/", "guide.md"));
    EXPECT_EQ(readFile(site / "docs/old/index.html"), oldPage);
    EXPECT_EQ(session->folderCount(), 3u); // the top, docs and logs
    EXPECT_EQ(view.failed, std::vector<std::string>{});
    expectFullRunRewritesNothing();

    // Made in a subfolder, removed at the top.
    site.writeFile("docs/.brevlaneignore", "!guide.md\n");
    fs::remove(site / ".brevlaneignore");
    settle();
    EXPECT_TRUE(lists("", "docs/index.html"));
    EXPECT_TRUE(lists("docs/", "old/index.html"));
    EXPECT_TRUE(lists("docs/", "guide.md"));
    EXPECT_TRUE(lists("docs/old/", "v1.md"));
    EXPECT_FALSE(lists("docs/", ".brevlaneignore"));
    EXPECT_EQ(view.failed, std::vector<std::string>{});
    expectFullRunRewritesNothing();
}

TEST_F(WatchRulesTest, AFolderMovedUnderOtherRulesTakesThemAndKeepsItsOwn) {
    site.writeFile("docs/.brevlaneignore", "v*.md\n");
    settle();
    EXPECT_FALSE(lists("docs/old/", "v1.md"));
    site.makeFolder("public");
    site.writeFile("public/.brevlaneignore", "/moved/guide.md\n");
    settle();
    fs::rename(site / "docs", site / "public/moved");
    settle();
    // Its own file moved with it; the one above now applies too.
    EXPECT_FALSE(lists("public/moved/old/", "v1.md"));
    EXPECT_FALSE(lists("public/moved/", "guide.md"));
    EXPECT_TRUE(lists("public/", "moved/index.html"));
    EXPECT_EQ(view.failed, std::vector<std::string>{});
    expectFullRunRewritesNothing();
}

TEST_F(WatchRulesTest, AnIgnoreFileThatCannotBeReadIsToldAndTheOldRulesStay) {
    fs::remove(site / ".brevlaneignore");
    fs::create_directory(site / ".brevlaneignore");
    site.writeFile("logs/new.log", "new");
    settle();
    EXPECT_EQ(view.ignoreFailed, std::vector<std::string>{site.path() + ".brevlaneignore"});
    EXPECT_FALSE(lists("", "logs/index.html"));
    EXPECT_FALSE(fs::exists(site / "logs/index.html"));

    // A folder new to the watch is not listed until its ignore file can be read.
    site.makeFolder("fresh");
    site.writeFile("fresh/secret.txt", "s");
    fs::create_symlink("/etc/hostname", site / "fresh/.brevlaneignore");
    settle();
    EXPECT_FALSE(fs::exists(site / "fresh/index.html"));

    fs::remove(site / "fresh/.brevlaneignore");
    site.writeFile("fresh/.brevlaneignore", "secret.txt\n");
    settle();
    EXPECT_TRUE(fs::exists(site / "fresh/index.html"));
    EXPECT_FALSE(lists("fresh/", "secret.txt"));
}

} // namespace
} // namespace brevlane
