/*
 * Runs the real command line program with --watch on a temporary tree, changes the tree under it,
 * and judges it by the pages on disk, the text it prints and its exit code. A typical test waits
 * until the program says that it is watching, makes its changes, waits for their effect, and then
 * sends a signal or takes the start folder away. Several tests finish with a plain run over the
 * same tree, whose pages are the standard. The watched pages must be read before that run, since
 * it writes to the same paths.
 */
#include "Background.h"
#include "PageFiles.h"
#include "TempDir.h"
#include "core/settings/PageSettings.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace brevlane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Background;
using testing::differingPages;
using testing::pageFiles;
using testing::readFile;
using testing::TempDir;

// Keeps two folders apart: the watched tree is `site`, while `scratch` goes to the background
// program and holds the tests' helper files, so that none of these count as changes of the tree.
class WatchCliTest : public ::testing::Test {
protected:
    // Makes three folders to watch: the top, a and a/b. The tests rely on that number, both in the
    // "watching 3 folders" message and in the three pages that a change in a/b rewrites.
    void SetUp() override {
        site.makeFolder("a/b");
        site.writeFile("a/b/f.txt", "deep");
        site.writeFile("top.txt", "top");
    }

    // The options go between --watch and the path. A test that needs another path or a wrapper
    // command builds its own argument list instead.
    std::unique_ptr<Background> watch(std::vector<std::string> options) {
        std::vector<std::string> argv{BREVLANE_CLI_PATH, "--watch"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(site.path());
        return std::make_unique<Background>(scratch, argv);
    }

    // The message goes to stderr, so this cannot serve a watch started with -q, which prints
    // nothing, nor one on a terminal, where the text arrives through stdout.
    static bool ready(const Background& cli) {
        return cli.err().find("brevlane-cli: watching ") != std::string::npos;
    }

    // Temporary files anywhere in the tree, found by their .tmp extension. After a stop or a
    // failed start there should be none.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> found;
        for (const auto& item : fs::recursive_directory_iterator(site.path()))
            if (item.path().extension() == ".tmp") found.push_back(item.path());
        return found;
    }

    TempDir scratch;
    TempDir site;
};

TEST_F(WatchCliTest, PrintsEachRewrittenPageWithItsTimeAndStopsCleanlyOnASignal) {
    // Each signal gets a watch of its own over the same tree. The file keeps growing from round to
    // round, from 4 bytes to 13, 22 and 31, so there is a real change to report every time.
    for (const int stop : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(stop);
        auto cli = watch({"--settle", "20"});
        ASSERT_TRUE(Background::waitFor([&] { return ready(*cli); }, 10s)) << cli->err();
        EXPECT_NE(cli->err().find("watching 3 folders under " + site.path()), std::string::npos);
        // What is printed up to here belongs to the first run. Searching from this offset keeps
        // its lines from passing for the watch's.
        const std::size_t reportEnd = cli->out().size();
        std::ofstream(site / "a/b/f.txt", std::ios::app) << " and more";
        const std::string deepPage = site / "a/b/index.html";
        ASSERT_TRUE(Background::waitFor(
            [&] { return cli->out().find(deepPage) != std::string::npos; }, 10s))
            << cli->out();
        // The full path with its line end matches the top page alone, not a/index.html, and shows
        // that its line is complete. The top page comes last, so the lines of the pages below are
        // there too.
        ASSERT_TRUE(Background::waitFor(
            [&] { return cli->out().find(site / "index.html\n", reportEnd) != std::string::npos; },
            10s));
        const std::string lines = cli->out().substr(reportEnd);
        // A date and a time, then the page's path. The two optional groups let the one pattern
        // match the pages of the top, of a and of a/b.
        const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )" + site.path() +
                              R"(((a/)?(b/)?)index\.html)");
        std::size_t count = 0;
        // Walks the text line by line. `at` moves past each line end, so a last line that was cut
        // short fails the assertion instead of being counted.
        for (std::size_t at = 0; at < lines.size(); ++count) {
            const std::size_t end = lines.find('\n', at);
            ASSERT_NE(end, std::string::npos);
            EXPECT_TRUE(std::regex_match(lines.substr(at, end - at), line)) << lines;
            at = end + 1;
        }
        // The new bytes change the page of a/b and the folder sizes shown on the pages of a and of
        // the top: three pages, each told once.
        EXPECT_EQ(count, 3u) << lines;
        cli->signal(stop);
        EXPECT_EQ(cli->exitCode(10s), 0);
    }
}

TEST_F(WatchCliTest, QuietPrintsNothingYetKeepsThePagesCurrent) {
    auto cli = watch({"-q", "--settle", "20"});
    // Quiet gives no sign of being ready: change the tree until a change shows.
    int probe = 0;
    ASSERT_TRUE(Background::waitFor(
        [&] {
            // A new name at every try makes every try a new change. The 50 ms pause leaves more
            // than the 20 ms settle time before the page is read.
            site.writeFile("a/probe" + std::to_string(probe++) + ".txt", "p");
            std::this_thread::sleep_for(50ms);
            return readFile(site / "a/index.html").find("probe") != std::string::npos;
        },
        10s));
    // The first run has listed the folder by now, so only the watch can show this one.
    site.writeFile("a/second.txt", "s");
    EXPECT_TRUE(Background::waitFor(
        [&] { return readFile(site / "a/index.html").find("second.txt") != std::string::npos; },
        10s));
    cli->signal(SIGTERM);
    EXPECT_EQ(cli->exitCode(10s), 0);
    EXPECT_EQ(cli->out(), "");
    EXPECT_EQ(cli->err(), "");
}

// Two watches share the tree, one quiet and one not, since the exit code must be 1 whether or not
// there is a message to go with it.
TEST_F(WatchCliTest, TheStartFolderRenamedEndsTheWatchWithExitOne) {
    auto cli = watch({"-q", "--settle", "20"});
    // A quiet watch cannot be seen to be ready, so it gets a fixed head start.
    std::this_thread::sleep_for(300ms);
    auto noisy = watch({"--settle", "20"});
    ASSERT_TRUE(Background::waitFor([&] { return ready(*noisy); }, 10s)) << noisy->err();
    const std::string moved = scratch / "moved";
    fs::rename(site.path(), moved);
    const int code = noisy->exitCode(10s);
    const int quietCode = cli->exitCode(10s);
    // The tree goes back before the checks, so that the fixture finds it at its own path whatever
    // they say. Both programs have been waited for by now.
    fs::rename(moved, site.path());
    EXPECT_EQ(code, 1);
    EXPECT_EQ(quietCode, 1);
    EXPECT_NE(noisy->err().find(site.path() + " was removed or renamed"), std::string::npos)
        << noisy->err();
}

// The page is there already and is read-only, so the first run fails. The program must then end
// with 1 and say nothing of watching, rather than go on with a tree it could not finish.
TEST_F(WatchCliTest, AFailedFirstRunEndsWithoutWatching) {
    site.writeFile("a/index.html", "old");
    ::chmod((site / "a/index.html").c_str(), 0444);
    auto cli = watch({});
    EXPECT_EQ(cli->exitCode(10s), 1);
    EXPECT_NE(cli->err().find("permission denied"), std::string::npos) << cli->err();
    EXPECT_EQ(cli->err().find("watching"), std::string::npos);
}

TEST_F(WatchCliTest, SigtermDuringABurstLeavesOnlyWholePages) {
    constexpr int folderCount = 150;
    for (int i = 0; i < folderCount; ++i) {
        site.makeFolder("d" + std::to_string(i));
        site.writeFile("d" + std::to_string(i) + "/f.txt", "");
    }
    // With no settle time the program starts writing at once, while the loop below is still adding
    // files. That gives the signal a burst to land in.
    auto cli = watch({"--settle", "0"});
    ASSERT_TRUE(Background::waitFor([&] { return ready(*cli); }, 20s)) << cli->err();
    const std::size_t reportEnd = cli->out().size();
    // Keep the tree busy while the pages are being written, and stop in the middle of it.
    bool stopped = false;
    for (int round = 0; round < 20 && !stopped; ++round) {
        for (int i = 0; i < folderCount; ++i)
            site.writeFile("d" + std::to_string(i) + "/n" + std::to_string(round), "x");
        // Output beyond the first run's report means that the watch has begun to write pages,
        // which is the moment to stop it. The signal is sent once, as `stopped` ends the rounds.
        if (cli->out().size() > reportEnd) {
            cli->signal(SIGTERM);
            stopped = true;
        }
    }
    // If 20 rounds went by without a page being told, the program still has to be stopped, or the
    // wait for its exit code would run out.
    if (!stopped) cli->signal(SIGTERM);
    EXPECT_EQ(cli->exitCode(10s), 0);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    // Default settings hold the text that a page opens and closes with. A page cut off in the
    // middle would lack the closing part, so looking at both ends is enough to tell a whole page.
    const PageSettings defaults;
    for (const auto& item : fs::recursive_directory_iterator(site.path())) {
        if (item.path().filename() != "index.html") continue;
        const std::string text = readFile(item.path());
        EXPECT_TRUE(text.starts_with(defaults.htmlStart) && text.ends_with(defaults.htmlEnd))
            << item.path();
    }
}

TEST_F(WatchCliTest, TheWatchLimitIsNamedWithTheWatchesTheTreeNeeds) {
    // A private user namespace has its own limit of inotify watches, which root in it may set.
    if (std::system("unshare -U -r sh -c 'echo 2 > /proc/sys/user/max_inotify_watches' "
                    ">/dev/null 2>&1") != 0)
        GTEST_SKIP() << "cannot set the watch limit in a user namespace here";
    // Brings the tree to five folders: the top, a, a/b, c and c/d. One watch for each makes the 5
    // that the message must name, although the limit stops the program after 2.
    site.makeFolder("c/d");
    // sh takes the program's path as $0 and the rest as $@. The exec puts the program in the
    // shell's place, so the exit code read below is the program's own.
    Background cli(scratch, {"unshare", "-U", "-r", "sh", "-c",
                             "echo 2 > /proc/sys/user/max_inotify_watches && exec \"$0\" \"$@\"",
                             BREVLANE_CLI_PATH, "--watch", site.path()});
    EXPECT_EQ(cli.exitCode(20s), 1);
    const std::string err = cli.err();
    EXPECT_NE(err.find("the tree needs 5 inotify watches"), std::string::npos) << err;
    EXPECT_NE(err.find("reached after 2"), std::string::npos) << err;
    // Two settings can cap the watches, and the message has to name both. Here it is the
    // namespace's own limit, now 2, that was reached.
    EXPECT_NE(err.find("fs.inotify.max_user_watches"), std::string::npos) << err;
    EXPECT_NE(err.find("user.max_inotify_watches of this user namespace (now 2;"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("watching"), std::string::npos) << err;
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// Looks for the name anywhere in the text, so "new.txt" would also be found inside "renew.txt".
// Callers pass text that occurs in the tree's pages for one reason only.
bool lists(const std::string& page, const std::string& name) {
    return readFile(page).find(name) != std::string::npos;
}

TEST_F(WatchCliTest, AFolderMovedIntoItsOwnFormerSubfolderStillEndsOnSigterm) {
    site.makeFolder("photos/2023");
    site.writeFile("photos/2023/pic.jpg", "jpeg");
    // The long settle time is what keeps the new folder and both renames in one burst. With 20 ms
    // the program might take in the first move before the second is made.
    auto cli = watch({"--settle", "300"});
    ASSERT_TRUE(Background::waitFor([&] { return ready(*cli); }, 10s)) << cli->err();
    const std::size_t reportEnd = cli->out().size();
    // All within one settle time: the second move lands in a folder not watched yet.
    site.makeFolder("archive");
    fs::rename(site / "photos/2023", site / "archive/2023");
    // Parent and child have now changed places: 2023 was inside photos, and photos is inside 2023.
    // A record of the tree that kept the old link as well as the new one would run in a circle.
    fs::rename(site / "photos", site / "archive/2023/photos");
    ASSERT_TRUE(Background::waitFor(
        [&] { return cli->out().find(site / "index.html\n", reportEnd) != std::string::npos; },
        10s))
        << cli->out();
    // A new offset, because the moves have already had the top page told once. Only a line after
    // this point can come from later.jpg.
    const std::size_t movesEnd = cli->out().size();
    site.writeFile("archive/2023/photos/later.jpg", "later");
    // The top page is written last, once the pages below it are.
    EXPECT_TRUE(Background::waitFor(
        [&] { return cli->out().find(site / "index.html\n", movesEnd) != std::string::npos; }, 10s))
        << cli->out();
    // The file was written after the moves, so its name here shows that the folder is watched at
    // its new place.
    EXPECT_TRUE(lists(site / "archive/2023/photos/index.html", "later.jpg"));
    cli->signal(SIGTERM);
    EXPECT_EQ(cli->exitCode(5s), 0);

    const auto watched = pageFiles(site.path());
    Background fresh(scratch, {BREVLANE_CLI_PATH, "-q", site.path()});
    EXPECT_EQ(fresh.exitCode(20s), 0) << fresh.err();
    // An empty result means the same set of pages with the same text in each, so a page left
    // behind by the watch would show up as well as a wrong one.
    EXPECT_EQ(differingPages(watched, pageFiles(site.path())), std::vector<std::string>{});
}

// A path to the start folder that comes to name another folder while it is watched.
struct StartMoved {
    // Also becomes part of the test's name, where GoogleTest allows letters, digits and
    // underscores only.
    const char* name;
    const char* watched;  // the path given, below the scratch folder
    // Ends in "/", as the test appends file names to it directly.
    const char* followed; // where the folder started on is afterwards
    const char* decoy;    // what the path names afterwards
    // Builds the folders before the program starts; `move` is called once it is watching.
    std::function<void(const TempDir& base)> make;
    std::function<void(const TempDir& base)> move;
};

const StartMoved startMoves[] = {
    {"link_swapped", "current", "rel1/", "other/",
     [](const TempDir& base) {
         base.makeFolder("rel1/sub");
         base.makeFolder("other/sub");
         fs::create_directory_symlink("rel1", base / "current");
     },
     [](const TempDir& base) {
         // A deploy's swap: a new link renamed over the old one.
         fs::create_directory_symlink("other", base / "current.new");
         // rename acts on the link itself and not on the folder behind it, and it replaces the old
         // link in one step, so the path is at no time missing.
         fs::rename(base / "current.new", base / "current");
     }},
    {"parent_renamed_and_a_link_in_its_place", "p/tree", "p-old/tree/", "other/tree/",
     [](const TempDir& base) {
         base.makeFolder("p/tree/sub");
         base.makeFolder("other/tree/sub");
     },
     [](const TempDir& base) {
         // The watched folder moves along without being renamed itself: its parent is what gets a
         // new name. The old path then leads through the new link to other/tree.
         fs::rename(base / "p", base / "p-old");
         fs::create_directory_symlink("other", base / "p");
     }},
};

// GoogleTest finds this by the parameter's type and prints the case's name with a failure, instead
// of the bytes of the struct.
void PrintTo(const StartMoved& moved, std::ostream* out) {
    *out << moved.name;
}

// Takes the scratch folder and the helpers from the plain fixture, and GetParam from the
// interface. The cases build their own tree in `base`, so `site` is not watched here.
class WatchStartMovedTest : public WatchCliTest,
                            public ::testing::WithParamInterface<StartMoved> {};

TEST_P(WatchStartMovedTest, TheFolderStartedOnIsFollowedAndNothingIsWrittenElsewhere) {
    const StartMoved& moved = GetParam();
    TempDir base;
    moved.make(base);
    Background cli(scratch, {BREVLANE_CLI_PATH, "--watch", "--settle", "20", base / moved.watched});
    ASSERT_TRUE(Background::waitFor([&] { return ready(cli); }, 10s)) << cli.err();
    moved.move(base);
    // The files are written by the folder's new path, while the program was given the old one.
    // Their pages can only appear here if the program holds on to the folder and not to its name.
    const std::string followed = base / moved.followed;
    std::ofstream(followed + "new.txt") << "n";
    std::ofstream(followed + "sub/deep.txt") << "d";
    EXPECT_TRUE(Background::waitFor(
        [&] {
            return lists(followed + "index.html", "new.txt") &&
                   lists(followed + "sub/index.html", "deep.txt");
        },
        10s))
        << cli.out() << cli.err();
    cli.signal(SIGTERM);
    EXPECT_EQ(cli.exitCode(10s), 0) << cli.err();
    EXPECT_EQ(pageFiles(base / moved.decoy), (std::map<std::string, std::string>{}));
    // The check above knows pages and listings only. The decoy was made of folders alone, so any
    // other file in it, such as a temporary one, must have come from the program.
    std::vector<std::string> decoyFiles;
    for (const auto& item : fs::recursive_directory_iterator(base / moved.decoy))
        if (!item.is_directory()) decoyFiles.push_back(item.path());
    EXPECT_EQ(decoyFiles, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Moves, WatchStartMovedTest, ::testing::ValuesIn(startMoves),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(WatchCliTest, AReaderThatGoesAwayCostsTheLinesNotTheWatch) {
    std::vector<std::string> argv{BREVLANE_CLI_PATH, "--watch", "--settle", "20", site.path()};
    Background cli(scratch, argv, true);
    ASSERT_TRUE(Background::waitFor([&] { return ready(cli); }, 10s)) << cli.err();
    cli.closeOut(); // as `| head -1` does
    // Gives the program a line to print. The closed output shows itself at that write, not when
    // the reader goes away.
    site.writeFile("a/first.txt", "1");
    ASSERT_TRUE(Background::waitFor(
        [&] {
            return cli.err().find("cannot write to standard output: broken pipe") !=
                   std::string::npos;
        },
        10s))
        << cli.err();
    // A second change, made after the failed write was told: its page proves that watching went on
    // without an output.
    site.writeFile("a/b/second.txt", "2");
    EXPECT_TRUE(
        Background::waitFor([&] { return lists(site / "a/b/index.html", "second.txt"); }, 10s));
    cli.signal(SIGTERM);
    // Ended by its own hand, not by SIGPIPE; the lines that were lost make it a failure.
    EXPECT_EQ(cli.exitCode(10s), 1) << cli.err();
}

TEST_F(WatchCliTest, AnUnmountInsideTheTreeIsListedAndWatchedAgain) {
    site.makeFolder("a/mnt");
    // Hidden for as long as the tmpfs lies over a/mnt, and in sight again after the unmount.
    site.writeFile("a/mnt/beneath.txt", "under the mount");
    const std::string probe = scratch / "probe";
    fs::create_directory(probe);
    // Tries the same kind of mount on a folder outside the tree first, so that a system which
    // forbids it skips the test instead of failing it.
    if (std::system(("unshare -U -r -m sh -c 'mount -t tmpfs none " + probe + " && umount " +
                     probe + "' >/dev/null 2>&1")
                        .c_str()) != 0)
        GTEST_SKIP() << "cannot mount a tmpfs in a user namespace here";
    // The test and the script talk through two files: creating `go` asks for the unmount, creating
    // `stop` asks for the SIGTERM.
    const std::string go = scratch / "go";
    const std::string stop = scratch / "stop";
    // In a mount namespace of its own: a tmpfs over a/mnt, the watch, then the unmount.
    const char* script = R"(mount -t tmpfs none "$2/a/mnt" && echo m > "$2/a/mnt/mounted.txt" &&
"$1" --watch --settle 20 "$2" & pid=$!
while [ ! -e "$3" ]; do sleep 0.02; done
umount "$2/a/mnt"
while [ ! -e "$4" ]; do sleep 0.02; done
kill -TERM $pid; wait $pid)";
    // The second "sh" is $0, so the program is $1, the tree $2, `go` $3 and `stop` $4. The script
    // ends with a wait for the program, which makes the program's exit code its own.
    Background cli(scratch, {"unshare", "-U", "-r", "-m", "sh", "-c", script, "sh",
                             BREVLANE_CLI_PATH, site.path(), go, stop});
    ASSERT_TRUE(Background::waitFor([&] { return ready(cli); }, 10s)) << cli.err();
    std::ofstream(go) << "";
    // The test stands outside the mount namespace and sees the real a/mnt all along. A page
    // written while the tmpfs was mounted went into the tmpfs, so one that shows up here was
    // written after the unmount.
    EXPECT_TRUE(
        Background::waitFor([&] { return lists(site / "a/mnt/index.html", "beneath.txt"); }, 10s))
        << cli.err();
    // Being listed could come from a single look at the uncovered folder. This later file needs a
    // watch on it.
    site.writeFile("a/mnt/later.txt", "later");
    EXPECT_TRUE(
        Background::waitFor([&] { return lists(site / "a/mnt/index.html", "later.txt"); }, 10s))
        << cli.err();
    std::ofstream(stop) << "";
    EXPECT_EQ(cli.exitCode(10s), 0) << cli.err();
}

TEST_F(WatchCliTest, OnATerminalFolderNamesAreEscaped) {
    if (std::system("script -qfc true /dev/null </dev/null >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no script(1) to give the program a terminal";
    // script hands the command to a shell as one string, hence the quotes around the path.
    const std::string command =
        std::string(BREVLANE_CLI_PATH) + " --watch --settle 20 '" + site.path() + "'";
    Background cli(scratch, {"script", "-qfc", command, "/dev/null"});
    // On the terminal that script provides, stdout and stderr are one stream, so the ready message
    // is looked for in the output.
    ASSERT_TRUE(Background::waitFor(
        [&] { return cli.out().find("brevlane-cli: watching ") != std::string::npos; }, 10s))
        << cli.out();
    // The name holds a real escape character and would turn the text red if it were printed as it
    // is. The page's line must show it as the four characters \033.
    site.makeFolder("a\033[31mRED");
    site.writeFile("a\033[31mRED/f.txt", "f");
    EXPECT_TRUE(Background::waitFor(
        [&] { return cli.out().find("a\\033[31mRED/index.html") != std::string::npos; }, 10s))
        << cli.out();
    EXPECT_EQ(cli.out().find("\033[31m"), std::string::npos) << cli.out();
    cli.signal(SIGTERM);
}

TEST_F(WatchCliTest, JsonListingsStayCurrentAndAsAFullRunWritesThem) {
    auto cli = watch({"--json", "--parent-link", "--date", "modified", "--settle", "20"});
    ASSERT_TRUE(Background::waitFor([&] { return ready(*cli); }, 10s)) << cli->err();
    EXPECT_TRUE(fs::exists(site / "a/b/index.json"));
    // The quotes in the name have to come out as \" in the listing, or it would not be valid JSON.
    site.writeFile("a/new \"one\".txt", "fresh");
    // Moves the folder up a level as well as renaming it, so b must go from a's listing and c must
    // appear in the top one.
    fs::rename(site / "a/b", site / "c");
    ASSERT_TRUE(Background::waitFor(
        [&] {
            return lists(site / "a/index.json", R"(new \"one\".txt)") &&
                   lists(site / "index.json", R"("name": "c", "type": "folder")") &&
                   !lists(site / "a/index.json", R"("name": "b")");
        },
        10s))
        << readFile(site / "a/index.json");
    // Quiet for a while: every page and listing has come to rest.
    auto last = pageFiles(site.path());
    ASSERT_TRUE(Background::waitFor(
        [&] {
            std::this_thread::sleep_for(300ms);
            auto now = pageFiles(site.path());
            // exchange stores the new snapshot and returns the one before it, so this holds once
            // two snapshots taken 300 ms apart are equal.
            return std::exchange(last, now) == now;
        },
        10s));
    cli->signal(SIGTERM);
    ASSERT_EQ(cli->exitCode(10s), 0);
    // Its own listing writes are told like pages, and are not taken for changes of the tree.
    EXPECT_NE(cli->out().find(site / "a/index.json"), std::string::npos) << cli->out();
    const auto watched = pageFiles(site.path());
    Background full(scratch, {BREVLANE_CLI_PATH, "-q", "--json", "--parent-link", "--date",
                              "modified", site.path()});
    ASSERT_EQ(full.exitCode(10s), 0);
    EXPECT_EQ(differingPages(watched, pageFiles(site.path())), std::vector<std::string>{});
    // Formerly a/b, the folder now lies directly below the top, and its parent link leads to the
    // top page.
    EXPECT_TRUE(lists(site / "c/index.html", R"(<A HREF="../index.html">..</A>)"));
}

// The modern set's pages hold the path from the top: a folder renamed while watching changes
// the pages of every folder below it, as a full run would write them.
TEST_F(WatchCliTest, ARenamedFolderRenamesTheTrailOfEveryPageBelowIt) {
    const std::string modern = std::string(BREVLANE_TEMPLATES_DIR) + "modern.blp";
    auto cli = watch({"-p", modern, "--settle", "20"});
    ASSERT_TRUE(Background::waitFor([&] { return ready(*cli); }, 10s)) << cli->err();
    EXPECT_TRUE(lists(site / "a/b/index.html", ">a</a>"));
    fs::rename(site / "a", site / "renamed");
    ASSERT_TRUE(Background::waitFor(
        [&] {
            // The old page moves along with the folder, so the file exists right after the rename
            // but still names a. Only the new name in its trail shows that it was written again.
            return fs::exists(site / "renamed/b/index.html") &&
                   lists(site / "renamed/b/index.html", ">renamed</a>");
        },
        10s))
        << readFile(site / "renamed/b/index.html");
    auto last = pageFiles(site.path());
    ASSERT_TRUE(Background::waitFor(
        [&] {
            std::this_thread::sleep_for(300ms);
            auto now = pageFiles(site.path());
            return std::exchange(last, now) == now;
        },
        10s));
    cli->signal(SIGTERM);
    ASSERT_EQ(cli->exitCode(10s), 0);
    const auto watched = pageFiles(site.path());
    Background full(scratch, {BREVLANE_CLI_PATH, "-q", "-p", modern, site.path()});
    ASSERT_EQ(full.exitCode(10s), 0);
    EXPECT_EQ(differingPages(watched, pageFiles(site.path())), std::vector<std::string>{});
}

} // namespace
} // namespace brevlane

namespace brevlane {
namespace {

// A folder that turns up unreadable for the watch's user (made by root, 0700) costs its own
// page only: named once, listed without a size, and watching goes on.
TEST_F(WatchCliTest, AFolderThatCannotBeReadIsNamedOnceAndWatchingGoesOn) {
    if (::geteuid() != 0 ||
        std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") != 0)
        GTEST_SKIP() << "needs root and a working setpriv to run as another user";
    // The tree was made by root, and the program runs as another user who must be able to write
    // its pages there. The empty name stands for the top folder.
    for (const char* folder : {"", "a", "a/b"})
        ::chmod((site / folder).c_str(), 0777);
    std::vector<std::string> argv{"setpriv",         "--reuid=65534",   "--regid=65534",
                                  "--clear-groups",  BREVLANE_CLI_PATH, "--watch",
                                  "--settle",        "20",              site.path()};
    Background cli(scratch, argv);
    ASSERT_TRUE(Background::waitFor([&] { return ready(cli); }, 10s)) << cli.err();
    fs::create_directory(site / "a/private");
    site.writeFile("a/private/secret.txt", "secret");
    ::chmod((site / "a/private").c_str(), 0700);
    ASSERT_TRUE(Background::waitFor(
        [&] { return cli.err().find("cannot read the folder") != std::string::npos; }, 10s))
        << cli.err();
    // Later changes beside it do not tell of it again.
    site.writeFile("a/new.txt", "new");
    ASSERT_TRUE(Background::waitFor(
        [&] { return readFile(site / "a/index.html").find("new.txt") != std::string::npos; },
        10s));
    // Ten settle times, for the pages to come to rest. The text is kept now, while the folder is
    // still closed, because opening it below changes its row.
    std::this_thread::sleep_for(200ms);
    const std::string before = readFile(site / "a/index.html");
    // Made readable, it is taken in: listed, sized and paged.
    ::chmod((site / "a/private").c_str(), 0777);
    EXPECT_TRUE(Background::waitFor(
        [&] { return fs::exists(site / "a/private/index.html"); }, 10s));
    ::chmod((site / "a/private").c_str(), 0700);
    cli.signal(SIGTERM);
    EXPECT_EQ(cli.exitCode(10s), 0);
    const std::string err = cli.err();
    const std::string told = "brevlane-cli: warning: cannot read the folder " + site.path() +
                             "a/private/: permission denied, so " + site.path() +
                             "a/private/index.html is not written\n";
    EXPECT_NE(err.find(told), std::string::npos) << err;
    // The first and the last place it is found are the same, so the warning was printed once, in
    // spite of the later change beside the folder.
    EXPECT_EQ(err.find(told), err.rfind(told)) << err;
    EXPECT_EQ(err.find("trying again"), std::string::npos) << err;
    // The cell after the name is empty: a size that is not known is left blank and not shown as 0.
    EXPECT_NE(before.find(R"(<A HREF="private/index.html">private</A></TD><TD  Class="info" ></TD>)"),
              std::string::npos);
}

// Removed with everything in it, the start folder ends the watch, though the watch holds it
// open; reached through a link, it is named as it was resolved at start.
TEST_F(WatchCliTest, TheStartFolderRemovedEndsTheWatchNamingTheFolderItResolvedTo) {
    const std::string link = scratch / "link";
    fs::create_directory_symlink(site.path(), link);
    // The program tells folders with a "/" at the end, which canonical leaves off.
    const std::string resolved = fs::canonical(site.path()).string() + "/";
    std::vector<std::string> argv{BREVLANE_CLI_PATH, "--watch", "--settle", "20", link};
    Background cli(scratch, argv);
    ASSERT_TRUE(Background::waitFor([&] { return ready(cli); }, 10s)) << cli.err();
    EXPECT_NE(cli.err().find("watching 3 folders under " + resolved), std::string::npos)
        << cli.err();
    // The link leads elsewhere now; the watched folder is then removed.
    fs::remove(link);
    // Nothing exists at the new target. If the program read the link again for its message, it
    // could not come to the name expected below.
    fs::create_directory_symlink(scratch / "elsewhere", link);
    fs::remove_all(site.path());
    const int code = cli.exitCode(10s);
    fs::create_directory(site.path()); // for the fixture to remove
    EXPECT_EQ(code, 1);
    EXPECT_NE(cli.err().find(resolved + " was removed or renamed; watching stopped"),
              std::string::npos)
        << cli.err();
    EXPECT_EQ(cli.err().find("trying again"), std::string::npos) << cli.err();
}

// Here the path is given without a link, so the removal is noticed when the name and the folder
// belong together too.
TEST_F(WatchCliTest, TheStartFolderRemovedInPlaceEndsTheWatch) {
    std::vector<std::string> argv{BREVLANE_CLI_PATH, "--watch", "--settle", "20", site.path()};
    Background cli(scratch, argv);
    ASSERT_TRUE(Background::waitFor([&] { return ready(cli); }, 10s)) << cli.err();
    fs::remove_all(site.path());
    const int code = cli.exitCode(10s);
    fs::create_directory(site.path()); // for the fixture to remove
    EXPECT_EQ(code, 1);
    EXPECT_NE(cli.err().find(" was removed or renamed; watching stopped"), std::string::npos)
        << cli.err();
}

// A hidden file made in a folder and the folder's own time set back (as rsync -a and tar x do)
// show in no page: a folder's time is the newest of what it lists. Then a new file there shows
// in its folder and above, as a fresh run writes it.
TEST_F(WatchCliTest, FolderTimesUnderWatchAreTheNewestOfWhatTheyList) {
    Background cli(scratch, {BREVLANE_CLI_PATH, "--watch", "--settle", "20", "--date", "modified",
                             "--json", site.path()});
    ASSERT_TRUE(Background::waitFor([&] { return ready(cli); }, 10s)) << cli.err();
    const auto before = pageFiles(site.path());
    site.writeFile("a/.hidden", "not listed");
    // The access time and then the modification time, both set far behind the times of the files
    // in the folder.
    const timespec old[2] = {{1262304000, 0}, {1262304000, 0}}; // 2010-01-01
    ASSERT_EQ(::utimensat(AT_FDCWD, (site / "a").c_str(), old, 0), 0);
    std::this_thread::sleep_for(400ms);
    // Twenty settle times have passed. Had the folder's own time been used, a's date would have
    // changed on the page and in the listing above it.
    EXPECT_EQ(differingPages(before, pageFiles(site.path())), std::vector<std::string>{});
    site.writeFile("a/new.txt", "new");
    ASSERT_TRUE(Background::waitFor(
        [&] { return readFile(site / "a/index.json").find("new.txt") != std::string::npos; },
        10s));
    // new.txt in a's listing does not mean that the pages above are done, so they get time to
    // follow before the stop.
    std::this_thread::sleep_for(300ms);
    cli.signal(SIGTERM);
    EXPECT_EQ(cli.exitCode(10s), 0);
    const auto watched = pageFiles(site.path());
    Background fresh(scratch, {BREVLANE_CLI_PATH, "-q", "--date", "modified", "--json",
                               site.path()});
    EXPECT_EQ(fresh.exitCode(10s), 0);
    EXPECT_EQ(differingPages(watched, pageFiles(site.path())), std::vector<std::string>{});
}

} // namespace
} // namespace brevlane
