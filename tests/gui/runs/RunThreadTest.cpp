#include "RunWindowsFixture.h"
#include "gui/runs/BrowseWindow.h"
#include "gui/runs/Report.h"
#include "gui/runs/WindowRun.h"
#include "gui/widgets/DirectoryList.h"

#include <QTimer>
#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace brevlane {
namespace {

using testing::readFile;
using testing::RunWindowsFixture;

// Holds a run at the write of a chosen page until the test lets it go.
class Gate {
public:
    void holdAt(const std::string& path) {
        const std::lock_guard lock(mutex_);
        at_ = path;
    }
    // On the writing thread.
    void arrive(const std::string& path) {
        std::unique_lock lock(mutex_);
        if (path != at_) return;
        reached_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    bool reached() {
        const std::lock_guard lock(mutex_);
        return reached_;
    }
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string at_;
    bool reached_ = false;
    bool open_ = false;
};

class RunThreadTest : public RunWindowsFixture {
protected:
    RunThreadTest() {
        for (const char* folder : {"site/a", "site/b", "site/c"})
            dir.makeFolder(folder);
        fs.onWriteThread = [this](const std::string& path) { gate.arrive(path); };
    }
    ~RunThreadTest() override { gate.open(); }

    // Starts a run over `site` from the Create window, held at the page of `heldFolder`,
    // and returns once the run has reached it.
    void startHeldAt(const std::string& heldFolder) {
        windows.start();
        windows.editorNext();
        windows.browseWindow().directoryList().open(top(), dir / "site");
        gate.holdAt(dir.path() + heldFolder + "index.html");
        QTest::mouseClick(control<QAbstractButton>(windows.browseWindow(), "Create"),
                          Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return gate.reached(); }, 30000));
        ASSERT_TRUE(windows.windowRun().running());
    }

    std::vector<std::string> filesBelowSite() {
        std::vector<std::string> files;
        for (const auto& item : std::filesystem::recursive_directory_iterator(dir / "site"))
            if (item.is_regular_file())
                files.push_back(item.path().string().substr(dir.path().size()));
        std::ranges::sort(files);
        return files;
    }

    Gate gate;
};

TEST_F(RunThreadTest, TheWindowsAnswerWhileARunWorksAndItsSettingsStayAsTheyWereAtItsStart) {
    startHeldAt("site/b/");
    // The event loop goes on: a timer fires and a window paints while the walk is held.
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired; }, 5000));
    windows.browseWindow().repaint();
    // A second run cannot start, and settings changed now (as through the accessibility
    // interface, which no input filter sees) are not this run's.
    windows.CreateFiles();
    windows.page().htmlStart = "<changed>";
    windows.run().FileName = "other";
    gate.open();
    waitForRun();

    EXPECT_EQ(filesBelowSite(), (std::vector<std::string>{"site/a/index.html", "site/b/index.html",
                                                          "site/c/index.html", "site/index.html"}));
    for (const std::string& page : filesBelowSite())
        EXPECT_EQ(readFile(dir / page).find("<changed>"), std::string::npos) << page;
    EXPECT_EQ(windows.runReport().text().find("site/c/") != std::string::npos, true);
}

TEST_F(RunThreadTest, ClosingDuringARunEndsItAfterTheCurrentPageWithOnlyWholePages) {
    startHeldAt("site/b/");
    bool finished = false;
    QObject::connect(&windows, &WindowSet::finished, [&] { finished = true; });
    windows.browseWindow().close(); // the close box
    EXPECT_TRUE(windows.windowRun().running()) << "the run ends first";
    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 30000));

    // The page in hand was finished; none after it was begun, and no temporary file is left.
    EXPECT_EQ(filesBelowSite(), (std::vector<std::string>{"site/a/index.html", "site/b/index.html",
                                                          "site/index.html"}));
    const std::string end = windows.page().htmlEnd;
    ASSERT_FALSE(end.empty());
    for (const std::string& page : filesBelowSite())
        EXPECT_TRUE(readFile(dir / page).ends_with(end)) << page;
}

// The windows run the same rules as the command line: dot entries stay off the pages, and an
// ignore file that cannot be read stops the run before its first page, saying which.
TEST_F(RunThreadTest, TheWindowsApplyThePublishingRules) {
    dir.makeFolder("site/.git");
    windows.start();
    windows.editorNext();
    windows.browseWindow().directoryList().open(top(), dir / "site");
    QTest::mouseClick(control<QAbstractButton>(windows.browseWindow(), "Create"), Qt::LeftButton);
    waitForRun();
    EXPECT_EQ(filesBelowSite(), (std::vector<std::string>{"site/a/index.html", "site/b/index.html",
                                                          "site/c/index.html", "site/index.html"}));
    EXPECT_EQ(readFile(dir / "site/index.html").find(".git"), std::string::npos);

    std::filesystem::remove_all(dir / "site/a/index.html");
    std::filesystem::create_directory(dir / "site/b/.brevlaneignore");
    windows.browseWindow().show();
    QTest::mouseClick(control<QAbstractButton>(windows.browseWindow(), "Create"), Qt::LeftButton);
    waitForRun();
    EXPECT_FALSE(std::filesystem::exists(dir / "site/a/index.html"));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].starts_with("cannot read the ignore file " + dir.path() +
                                              "site/b/.brevlaneignore: "))
        << prompter.shown[0];
}

} // namespace
} // namespace brevlane
