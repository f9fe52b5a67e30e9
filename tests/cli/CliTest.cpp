#include "Background.h"
#include "TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace brevlane {
namespace {

using testing::readFile;
using testing::TempDir;

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Where a run's standard output and error go instead of files of the scratch folder.
struct Redirect {
    std::string out;
    std::string err;
};

// Runs brevlane-cli with `args`, its output caught in files of `scratch` unless redirected.
Outcome runCli(const TempDir& scratch, const std::vector<std::string>& args,
               const Redirect& redirect = {}) {
    const std::string outPath = redirect.out.empty() ? scratch / "stdout" : redirect.out;
    const std::string errPath = redirect.err.empty() ? scratch / "stderr" : redirect.err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<char*> argv{const_cast<char*>(BREVLANE_CLI_PATH)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    Outcome outcome;
    if (posix_spawn(&child, BREVLANE_CLI_PATH, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(child, &status, 0);
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    if (redirect.out.empty()) outcome.out = readFile(outPath);
    if (redirect.err.empty()) outcome.err = readFile(errPath);
    return outcome;
}

// Runs brevlane-cli with standard output and error on a new pseudo-terminal; `out` is what the
// terminal received (with the terminal's CR before each LF).
Outcome runOnTerminal(const std::vector<std::string>& args) {
    Outcome outcome;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return outcome;
    const std::string terminal = ::ptsname(master);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, terminal.c_str(), O_RDWR | O_NOCTTY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addclose(&actions, master);
    std::vector<char*> argv{const_cast<char*>(BREVLANE_CLI_PATH)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, BREVLANE_CLI_PATH, &actions, nullptr, argv.data(), environ) == 0) {
        // Read while the program runs, so that it never waits on a full terminal.
        bool running = true;
        while (true) {
            pollfd ready{master, POLLIN, 0};
            if (::poll(&ready, 1, 100) > 0) {
                char buffer[4096];
                const ssize_t got = ::read(master, buffer, sizeof buffer);
                if (got <= 0) break; // EIO once the program has closed the terminal
                outcome.out.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            if (!running) break;
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child) {
                running = false;
                outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
        if (running) {
            int status = 0;
            ::waitpid(child, &status, 0);
            outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(master);
    return outcome;
}

class CliTest : public ::testing::Test {
protected:
    TempDir scratch; // outputs of the program
    TempDir site;    // the tree it works on
};

TEST_F(CliTest, SuccessPrintsTheReportWithLfAndWritesEveryPage) {
    site.makeFolder("docs/img");
    site.writeFile("docs/a.txt", "hello");
    const Outcome run = runCli(scratch, {site.path()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto header = run.out.find("\nSucessfully Created File(s) in:\n\n");
    ASSERT_NE(header, std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(header + 1), "Sucessfully Created File(s) in:\n\n" + site.path() +
                                              "\n" + site.path() + "docs/\n" + site.path() +
                                              "docs/img/\n");
    EXPECT_EQ(run.out.find('\r'), std::string::npos);
    for (const char* folder : {"", "docs/", "docs/img/"})
        EXPECT_TRUE(std::filesystem::exists(site / (std::string(folder) + "index.html"))) << folder;
}

TEST_F(CliTest, AStopSignalEndsARunWithNoTemporaryFileLeftAndTheSignalsStatus) {
    // Big enough that pages written ahead of their turn wait a while for their renames.
    for (int top = 0; top < 30; ++top)
        for (int folder = 0; folder < 100; ++folder)
            site.makeFolder("t" + std::to_string(top) + "/f" + std::to_string(folder));
    const auto temporaries = [&] {
        std::vector<std::string> found;
        for (const auto& item : std::filesystem::recursive_directory_iterator(site.path()))
            if (item.path().filename().string().starts_with(".brevlane-"))
                found.push_back(item.path());
        return found;
    };
    for (const int stop : {SIGTERM, SIGINT, SIGHUP}) {
        testing::Background cli(scratch, {BREVLANE_CLI_PATH, "-q", site.path()});
        // Held still once it has written a page ahead, so the signal comes mid-run.
        ASSERT_TRUE(testing::Background::waitFor([&] { return !temporaries().empty(); },
                                                 std::chrono::seconds(20)));
        cli.signal(SIGSTOP);
        cli.signal(stop);
        cli.signal(SIGCONT);
        EXPECT_EQ(cli.exitCode(std::chrono::seconds(20)), -1) << cli.err();
        EXPECT_EQ(cli.endingSignal(), stop) << cli.err();
        EXPECT_EQ(temporaries(), std::vector<std::string>{}) << stop;
        EXPECT_FALSE(std::filesystem::exists(site / "index.html")) << "the run went through";
    }

    // Started with SIGHUP ignored, as `nohup` starts it, the run goes through a hang-up.
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGHUP, &ignore, &before);
    testing::Background cli(scratch, {BREVLANE_CLI_PATH, "-q", site.path()});
    ::sigaction(SIGHUP, &before, nullptr);
    ASSERT_TRUE(testing::Background::waitFor([&] { return !temporaries().empty(); },
                                             std::chrono::seconds(20)));
    cli.signal(SIGHUP);
    EXPECT_EQ(cli.exitCode(std::chrono::seconds(20)), 0) << cli.err();
    EXPECT_TRUE(std::filesystem::exists(site / "t29/f99/index.html"));
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
}

TEST_F(CliTest, OptionsShapeThePages) {
    site.makeFolder("sub");
    site.writeFile("a.txt", "x");
    site.writeFile("b.pdf", "x");
    const Outcome run = runCli(
        scratch, {"--name", "start", "--no-size", "--no-date", "-t", "txt", "-q", site.path()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    const std::string page = readFile(site / "start.html");
    EXPECT_NE(page.find(R"(<A HREF="sub/start.html">sub</A></TD></TR>)"), std::string::npos);
    EXPECT_NE(page.find(R"(<A HREF="a.txt">a.txt</A></TD></TR>)"), std::string::npos);
    EXPECT_EQ(page.find("b.pdf"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(site / "sub/start.html"));
}

TEST_F(CliTest, LinksToFoldersLeadToTheFoldersAndShowARealDate) {
    site.makeFolder("real");
    // The root folder: on many machines the file system reports a birth time of 0 for it.
    std::filesystem::create_directory_symlink("/", site / "root");
    std::filesystem::create_directory_symlink("real", site / "again");
    const Outcome run = runCli(scratch, {"-q", "--no-size", site.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string page = readFile(site / "index.html");
    for (const std::string name : {"root", "again"}) {
        const std::string link =
            "<A HREF=\"" + name + "/\">" + name + "</A></TD><TD  Class=\"info\" >";
        const auto at = page.find(link);
        ASSERT_NE(at, std::string::npos) << name << "\n" << page;
        EXPECT_NE(page.substr(at + link.size(), 10), "01/01/1970") << name;
    }
    EXPECT_NE(page.find(R"(<A HREF="real/index.html">real</A>)"), std::string::npos);
}

TEST_F(CliTest, AspKindWritesServerScriptPages) {
    site.makeFolder("sub");
    const Outcome run = runCli(scratch, {"-k", "asp", "-q", site.path()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(readFile(site / "sub/index.asp").find("Server.Mappath(\"../sub\")"),
              std::string::npos);
}

TEST_F(CliTest, LogHoldsTheReportByteForByte) {
    site.makeFolder("docs");
    const Outcome run = runCli(scratch, {"--log", scratch / "run.log", site.path()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string log = readFile(scratch / "run.log");
    EXPECT_TRUE(log.ends_with("Sucessfully Created File(s) in:\r\n\r\n" + site.path() + "\r\n" +
                              site.path() + "docs/"))
        << log;
    std::string withLf = log;
    std::erase(withLf, '\r');
    EXPECT_EQ(withLf + "\n", run.out);
}

TEST_F(CliTest, ReadOnlyPageFailsWithTheFolderAndTheAlertInOneSentence) {
    site.makeFolder("a");
    site.makeFolder("b");
    site.writeFile("a/index.html", "keep");
    ::chmod((site / "a/index.html").c_str(), 0444);
    scratch.writeFile("run.log", "the log of an earlier run");
    const Outcome run = runCli(scratch, {"-q", "-l", scratch / "run.log", site.path()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "brevlane-cli: cannot write " + site.path() +
                           "a/index.html: permission denied \u2014 make sure read-only attributes "
                           "are turned off\n"
                           "brevlane-cli: the run stopped, so no log was saved to " +
                           scratch / "run.log" + "\n");
    // The report says where the run got to, and which page it could not write.
    EXPECT_EQ(run.out, "Sucessfully Created File(s) in:\n\n" + site.path() + "\n" + site.path() +
                           "a/\n\nPages not written:\n" + site.path() +
                           "a/index.html: permission denied\n");
    EXPECT_EQ(readFile(scratch / "run.log"), "the log of an earlier run");
    EXPECT_FALSE(std::filesystem::exists(site / "b/index.html"));
}

TEST_F(CliTest, AnUnprivilegedUserIsRefusedWhatTheDiskDoesNotAllow) {
    if (::geteuid() != 0 ||
        std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") != 0)
        GTEST_SKIP() << "needs root and a working setpriv to run as another user";
    const struct {
        const char* what;
        mode_t folderMode;
        bool pageOfRoot;
    } cases[] = {
        // The folder would let the page be renamed over, but the page is not the user's to change.
        {"page owned by root", 0777, true},
        // No page yet, and the folder takes no new file from this user.
        {"folder owned by root", 0755, false},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(site / "index.html");
        if (c.pageOfRoot) site.writeFile("index.html", "root's page");
        ::chmod(site.path().c_str(), c.folderMode);
        const std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups '" +
                                    std::string(BREVLANE_CLI_PATH) + "' -q '" + site.path() +
                                    "' 2> '" + scratch / "err" + "'";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.what;
        EXPECT_NE(readFile(scratch / "err").find("permission denied \u2014 make sure read-only"),
                  std::string::npos)
            << c.what << ": " << readFile(scratch / "err");
        if (c.pageOfRoot)
            EXPECT_EQ(readFile(site / "index.html"), "root's page");
        else
            EXPECT_FALSE(std::filesystem::exists(site / "index.html"));
    }
}

TEST_F(CliTest, WithFailFastAnUnreadableFolderBelowStopsTheRunAndIsNamedAsTheCause) {
    if (::geteuid() != 0 ||
        std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") != 0)
        GTEST_SKIP() << "needs root and a working setpriv to run as another user";
    site.makeFolder("a/b");
    for (const char* folder : {"", "a"})
        ::chmod((site / folder).c_str(), 0777);
    ::chmod((site / "a/b").c_str(), 0700); // root's own: the other user cannot list it
    const std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups '" +
                                std::string(BREVLANE_CLI_PATH) + "' -q --fail-fast '" +
                                site.path() + "' > '" + scratch / "out" + "' 2> '" +
                                scratch / "err" + "'";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The top page needs the size of a, which needs b's listing.
    EXPECT_EQ(readFile(scratch / "err"),
              "brevlane-cli: cannot read the folder " + site.path() +
                  "a/b/: permission denied, so " + site.path() +
                  "index.html was not written \u2014 make sure read-only attributes are turned "
                  "off\n");
    EXPECT_EQ(readFile(scratch / "out"), "Sucessfully Created File(s) in:\n\n" + site.path() +
                                             "\n\nPages not written:\n" + site.path() +
                                             "index.html: cannot read the folder " + site.path() +
                                             "a/b/: permission denied\n");
    EXPECT_FALSE(std::filesystem::exists(site / "index.html"));
}

// A folder the run's user cannot read (a lost+found at the top of every mount, say) costs its
// own page only: listed without a size, named, and the run goes on to the status of pages
// not written.
TEST_F(CliTest, AnUnreadableFolderIsListedWithoutASizeAndTheRunGoesOn) {
    if (::geteuid() != 0 ||
        std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") != 0)
        GTEST_SKIP() << "needs root and a working setpriv to run as another user";
    site.makeFolder("lost+found");
    site.makeFolder("a");
    site.writeFile("a/x.txt", "abc");
    site.writeFile("lost+found/secret.txt", "secret");
    for (const char* folder : {"", "a"})
        ::chmod((site / folder).c_str(), 0777);
    ::chmod((site / "lost+found").c_str(), 0700); // root's own: the other user cannot list it
    const std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups '" +
                                std::string(BREVLANE_CLI_PATH) + "' --json '" + site.path() +
                                "' > '" + scratch / "out" + "' 2> '" + scratch / "err" + "'";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 3);
    const std::string lost = site.path() + "lost+found/";
    EXPECT_EQ(readFile(scratch / "err"),
              "brevlane-cli: warning: cannot read the folder " + lost +
                  ": permission denied, so " + lost + "index.html was not written\n");
    const std::string out = readFile(scratch / "out");
    EXPECT_NE(out.find("\n" + site.path() + "a/\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("\n" + lost + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Pages not written:\n" + lost + "index.html: cannot read the folder " +
                       lost + ": permission denied"),
              std::string::npos)
        << out;
    const std::string top = readFile(site / "index.html");
    EXPECT_NE(top.find(R"(<A HREF="lost%2Bfound/index.html">lost+found</A></TD><TD  Class="info" ></TD>)"),
              std::string::npos)
        << top;
    EXPECT_NE(readFile(site / "index.json").find(R"("name": "lost+found", "type": "folder", "size": null)"),
              std::string::npos);
    EXPECT_NE(readFile(site / "a/index.html").find("x.txt"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(site / "lost+found/index.html"));
}

// A folder left out after a run keeps the page that lists what the rules now hide: every run
// names it, --remove-stale removes it (and those below it), and a page made by hand is never
// named nor removed.
TEST_F(CliTest, PagesLeftInFoldersNoLongerPublishedAreNamedAndRemovedOnlyWhenOurs) {
    site.makeFolder("private/deeper");
    site.writeFile("private/passwords.txt", "secret");
    site.writeFile("private/deeper/more.txt", "secret");
    ASSERT_EQ(runCli(scratch, {"--json", site.path()}).exitCode, 0);
    site.makeFolder("manual");
    site.writeFile("manual/index.html", "<p>made by hand</p>");
    site.writeFile(".brevlaneignore", "private/\nmanual/\n");

    const Outcome told = runCli(scratch, {"--json", site.path()});
    EXPECT_EQ(told.exitCode, 0);
    const std::vector<std::string> stale = {"private/index.html", "private/index.json",
                                            "private/deeper/index.html",
                                            "private/deeper/index.json"};
    for (const std::string& page : stale) {
        EXPECT_NE(told.err.find("warning: " + site.path() + page + " is still online"),
                  std::string::npos)
            << page << "\n" << told.err;
        EXPECT_TRUE(std::filesystem::exists(site / page)) << page;
    }
    EXPECT_NE(told.out.find("Pages in folders no longer published:\n" + site.path() +
                            "private/index.html\n"),
              std::string::npos)
        << told.out;
    EXPECT_EQ(told.err.find("manual/index.html"), std::string::npos) << told.err;

    const Outcome removed = runCli(scratch, {"--json", "--remove-stale", site.path()});
    EXPECT_EQ(removed.exitCode, 0);
    for (const std::string& page : stale) {
        EXPECT_NE(removed.out.find(site.path() + page + " (removed)"), std::string::npos)
            << page << "\n" << removed.out;
        EXPECT_FALSE(std::filesystem::exists(site / page)) << page;
    }
    EXPECT_EQ(readFile(site / "manual/index.html"), "<p>made by hand</p>");
    EXPECT_TRUE(std::filesystem::exists(site / "private/passwords.txt"));
    // Nothing is left to tell of.
    const Outcome after = runCli(scratch, {"--json", site.path()});
    EXPECT_EQ(after.err.find("still online"), std::string::npos) << after.err;
}

// What tells a rewritten file from one left alone: its inode and modification time, for each
// of `files` below `dir`.
std::vector<std::pair<ino_t, std::int64_t>> fileStamps(const TempDir& dir,
                                                      const std::vector<std::string>& files) {
    std::vector<std::pair<ino_t, std::int64_t>> found;
    for (const std::string& file : files) {
        struct stat info {};
        EXPECT_EQ(::stat((dir / file).c_str(), &info), 0) << file;
        found.emplace_back(info.st_ino, info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec);
    }
    return found;
}

// The run's own files excluded: the pages and listings leave them out, and a second run finds
// every one of them as it would write it.
TEST_F(CliTest, OwnFilesExcludedAreLeftOutAndASecondRunRewritesNothing) {
    site.makeFolder("a/b");
    site.writeFile("a/f.txt", "f");
    const std::vector<std::string> options = {"--json", "--exclude", "index.html", "--exclude",
                                              "index.json", site.path()};
    const auto stamps = [&] {
        return fileStamps(site, {"index.html", "index.json", "a/index.html", "a/index.json",
                                 "a/b/index.html", "a/b/index.json"});
    };
    ASSERT_EQ(runCli(scratch, options).exitCode, 0);
    EXPECT_EQ(readFile(site / "a/index.html").find(">index.html</A>"), std::string::npos);
    EXPECT_EQ(readFile(site / "a/index.json").find("\"name\": \"index.html\""), std::string::npos);
    const auto first = stamps();
    ASSERT_EQ(runCli(scratch, options).exitCode, 0);
    EXPECT_EQ(stamps(), first);
}

// A folder's modified time on a page is the newest of what it lists, the run's own files left
// out: writing pages moves no date above them, so a first run on a mirror with old times
// settles at once, and a hidden file or a folder's own time set back changes nothing shown.
TEST_F(CliTest, FolderTimesAreTheNewestOfWhatTheyListAndOneRunSettles) {
    site.makeFolder("a/b");
    site.makeFolder("empty");
    site.writeFile("a/old.txt", "old");
    site.writeFile("a/b/newer.txt", "newer");
    const auto pin = [&](const std::string& relative, std::time_t seconds) {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (site / relative).c_str(), times, 0), 0) << relative;
    };
    pin("a/old.txt", 1597881600);     // 2020-08-20
    pin("a/b/newer.txt", 1609545600); // 2021-01-02
    for (const char* folder : {"a/b", "a", "empty"})
        pin(folder, 1546300800); // 2019-01-01, as rsync -a leaves a mirror's folders
    const std::vector<std::string> files = {"index.html", "index.json", "a/index.html",
                                            "a/index.json", "a/b/index.html", "a/b/index.json",
                                            "empty/index.html", "empty/index.json"};
    const auto stamps = [&] { return fileStamps(site, files); };
    const std::vector<std::string> options = {"--date", "modified", "--json", site.path()};
    ASSERT_EQ(runCli(scratch, options).exitCode, 0);
    const auto first = stamps();
    const std::string top = readFile(site / "index.json");
    EXPECT_NE(top.find(R"("name": "a", "type": "folder", "size": )"), std::string::npos);
    EXPECT_NE(top.find(R"("modified": "2021-01-02T00:00:00Z", "href": "a/index.html")"),
              std::string::npos)
        << top;
    EXPECT_NE(readFile(site / "a/index.html").find("01/02/2021"), std::string::npos);

    ASSERT_EQ(runCli(scratch, options).exitCode, 0);
    EXPECT_EQ(stamps(), first) << "the second run rewrote a page or listing";

    site.writeFile("a/.hidden", "not listed");
    pin("a", 1262304000); // 2010-01-01: the folder's own time set back
    ASSERT_EQ(runCli(scratch, options).exitCode, 0);
    EXPECT_EQ(stamps(), first) << "a hidden file or a folder's own time changed a page";
}

// Every file below `top`, folders with a "/".
std::vector<std::string> treeOf(const std::string& top) {
    std::vector<std::string> paths;
    for (const auto& item : std::filesystem::recursive_directory_iterator(top))
        paths.push_back(item.path().string() + (item.is_directory() ? "/" : ""));
    std::ranges::sort(paths);
    return paths;
}

// A base name that would make hidden pages or write outside each folder: refused before the
// run, with the reason and the desktop program's advice, and nothing written, not even a log.
TEST_F(CliTest, ABadPageBaseNameIsAUsageErrorAndWritesNothing) {
    site.makeFolder("sub");
    const std::vector<std::string> before = treeOf(site.path());
    const struct {
        const char* base;
        const char* page;
        const char* reason;
    } cases[] = {
        {"", ".html", "the page base name is empty, which makes every page a hidden file"},
        {".", "..html",
         "the page base name starts with \".\", which makes every page a hidden file"},
        {".index", ".index.html",
         "the page base name starts with \".\", which makes every page a hidden file"},
        {"a/b", "a/b.html",
         "the page base name holds \"/\", which would write outside each folder"},
        {"../up", "../up.html",
         "the page base name starts with \".\", which makes every page a hidden file"},
    };
    for (const auto& c : cases) {
        const Outcome run =
            runCli(scratch, {"--name", c.base, "--log", scratch / "run.log", site.path()});
        EXPECT_EQ(run.exitCode, 2) << c.base;
        EXPECT_EQ(run.out, "") << c.base;
        EXPECT_NE(run.err.find("cannot write " + site.path() + c.page + ": " + c.reason),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("please check your file name for invalid characters"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(treeOf(site.path()), before) << c.base;
        EXPECT_FALSE(std::filesystem::exists(scratch / "run.log")) << c.base;
    }
}

TEST_F(CliTest, UsageErrorsExitTwoAndWriteNothing) {
    const std::string file = site / "plain.txt";
    site.writeFile("plain.txt", "");
    const std::vector<std::vector<std::string>> cases{
        {},
        {site / "missing"},
        {file},
        {"--kind", "php", site.path()},
        {"--bogus", site.path()},
        {"--log", site / "no/such/dir/run.log", site.path()},
    };
    for (const auto& args : cases) {
        const Outcome run = runCli(scratch, args);
        EXPECT_EQ(run.exitCode, 2) << (args.empty() ? "" : args[0]);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(site / "index.html"));
}

TEST_F(CliTest, HelpListsTheOptions) {
    const Outcome run = runCli(scratch, {"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* option : {"--kind", "--name", "--no-size", "--no-date", "--types", "--log",
                               "--quiet", "--help", "--version"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

TEST_F(CliTest, VersionIsTheProjectVersionAndWritesNothing) {
    const Outcome run = runCli(scratch, {"--version", site.path()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, std::string("brevlane-cli ") + BREVLANE_PROJECT_VERSION + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(std::filesystem::exists(site / "index.html"));
}

TEST_F(CliTest, RelativeFolderIsReportedInFull) {
    site.makeFolder("inner");
    const std::string cwd = std::filesystem::current_path();
    std::filesystem::current_path(site.path());
    const Outcome run = runCli(scratch, {"inner"});
    std::filesystem::current_path(cwd);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.out.ends_with("\n\n" + site.path() + "inner/\n")) << run.out;
}

TEST_F(CliTest, FullDiskNamesTheUnwrittenPagesAndExitsThree) {
    if (::geteuid() != 0 || std::system("command -v unshare >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs root and unshare for a private tmpfs";
    site.makeFolder("small");
    const std::string small = site / "small/";
    const std::string cli = BREVLANE_CLI_PATH;
    // In a private mount namespace: a small tmpfs filled up, then one run with its log beside
    // the tree and one with its log on the full disk.
    const std::string script =
        "mount -t tmpfs -o size=64k tmpfs '" + small + "' || exit 1; mkdir '" + small +
        "a'; cat /dev/zero > '" + small + "a/fill' 2>/dev/null; '" + cli + "' -q -l '" +
        scratch / "run.log" + "' '" + small + "' > '" + scratch / "out" + "' 2> '" +
        scratch / "err" + "'; echo \\$? > '" + scratch / "code" + "'; '" + cli + "' -q -l '" +
        small + "run.log' '" + small + "' > /dev/null 2> '" + scratch / "err2" +
        "'; echo \\$? > '" + scratch / "code2" + "'";
    const int status = std::system(("unshare -m sh -c \"" + script + "\" 2>/dev/null").c_str());
    if (status != 0 || !std::filesystem::exists(scratch / "code"))
        GTEST_SKIP() << "no private tmpfs here";

    EXPECT_EQ(readFile(scratch / "code"), "3\n");
    const std::string err = readFile(scratch / "err");
    for (const std::string& page : {small + "index.html", small + "a/index.html"})
        EXPECT_NE(
            err.find("brevlane-cli: warning: cannot write " + page + ": no space left on device\n"),
            std::string::npos)
            << err;
    const std::string log = readFile(scratch / "run.log");
    EXPECT_TRUE(log.ends_with("Sucessfully Created File(s) in:\r\n\r\n" + small + "\r\n" + small +
                              "a/\r\n\r\nPages not written:\r\n" + small +
                              "index.html: no space left on device\r\n" + small +
                              "a/index.html: no space left on device"))
        << log;
    std::string withLf = log;
    std::erase(withLf, '\r');
    EXPECT_EQ(readFile(scratch / "out"), withLf + "\n");

    EXPECT_EQ(readFile(scratch / "code2"), "3\n");
    EXPECT_NE(readFile(scratch / "err2")
                  .find("brevlane-cli: cannot save the log " + small +
                        "run.log: no space left on device\n"),
              std::string::npos)
        << readFile(scratch / "err2");
}

TEST_F(CliTest, ProjectSetMadeByTheCliDrivesALaterRun) {
    site.makeFolder("sub");
    site.writeFile("a.txt", "x");
    site.writeFile("b.pdf", "x");
    const std::string project = scratch / "site.blp";
    Outcome save = runCli(scratch, {"--save-project", project, "--no-date", "-t", "pdf"});
    ASSERT_EQ(save.exitCode, 0) << save.err;
    EXPECT_TRUE(readFile(project).ends_with("ListFilesTypes\r\npdf"));
    EXPECT_TRUE(std::filesystem::exists(scratch / "site_START"));

    const Outcome run = runCli(scratch, {"-q", "--project", project, site.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string page = readFile(site / "index.html");
    EXPECT_NE(page.find(">b.pdf</A></TD><TD  Class=\"info\" >1</TD></TR>"), std::string::npos);
    EXPECT_EQ(page.find("a.txt"), std::string::npos);

    // An option given with the project applies over it.
    const Outcome all =
        runCli(scratch, {"-q", "--project", project, "--types", "txt", site.path()});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    EXPECT_NE(readFile(site / "index.html").find("a.txt"), std::string::npos);
}

TEST_F(CliTest, ProjectSetThatCannotBeReadInFullExitsTwoAndWritesNoPage) {
    // Sets made by the program, then spoilt one way each.
    for (const char* name : {"nostart", "noend", "folderend", "foreign", "otherhead", "short"})
        ASSERT_EQ(
            runCli(scratch, {"--save-project", scratch / (std::string(name) + ".blp")}).exitCode,
            0);
    std::filesystem::remove(scratch / "nostart_START");
    std::filesystem::remove(scratch / "noend_END");
    std::filesystem::remove(scratch / "folderend_END");
    scratch.makeFolder("folderend_END");
    // A foreign file of some size: bytes of every value, no header line.
    std::string junk(3 << 20, '\0');
    for (std::size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<char>((i * 7919) % 251);
    scratch.writeFile("foreign.blp", junk);
    std::string otherHead = readFile(scratch / "otherhead.blp");
    otherHead.replace(0, otherHead.find('\r'), "Brevlane save file");
    scratch.writeFile("otherhead.blp", otherHead);
    scratch.writeFile("short.blp", "Brevlane Save File\r\nFileSizeCheck = 1");

    const struct {
        std::string project;
        std::string error; // the first line on stderr
    } cases[] = {
        {"nostart.blp", "the project set " + scratch / "nostart.blp" +
                            " has no start template: " + scratch / "nostart_START" + " is missing"},
        {"noend.blp", "the project set " + scratch / "noend.blp" +
                          " has no end template: " + scratch / "noend_END" + " is missing"},
        {"folderend.blp", "the project set " + scratch / "folderend.blp" +
                              " has no end template: " + scratch / "folderend_END" + " is missing"},
        {"foreign.blp", "not a project set: " + scratch / "foreign.blp" +
                            " does not start with \"Brevlane "
                            "Save File\""},
        {"otherhead.blp", "not a project set: " + scratch / "otherhead.blp" +
                              " does not start with \"Brevlane Save File\""},
        {"short.blp", "Error opening file."},
        {"missing.blp", "no such project file: " + scratch / "missing.blp"},
    };
    for (const auto& c : cases) {
        const Outcome run = runCli(scratch, {"--project", scratch / c.project, site.path()});
        EXPECT_EQ(run.exitCode, 2) << c.project;
        EXPECT_TRUE(run.err.starts_with("brevlane-cli: " + c.error + "\n")) << run.err;
        EXPECT_EQ(run.out, "") << c.project;
        EXPECT_FALSE(std::filesystem::exists(site / "index.html")) << c.project;
    }
}

// Device nodes of the test's own, so that a fault cannot replace the machine's /dev/null.
bool makeDevice(const std::string& path, unsigned minor) {
    return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, minor)) == 0;
}

TEST_F(CliTest, LogAndProjectGivenAsDeviceFifoOrLinkKeepWhatTheyAre) {
    if (!makeDevice(scratch / "null", 3) || !makeDevice(scratch / "full", 7))
        GTEST_SKIP() << "cannot make device nodes here";
    for (const char* option : {"-l", "--save-project"}) {
        const auto args = [&](const std::string& file) {
            return option == std::string("-l")
                       ? std::vector<std::string>{"-q", "-l", file, site.path()}
                       : std::vector<std::string>{option, file};
        };
        const Outcome null = runCli(scratch, args(scratch / "null"));
        EXPECT_EQ(null.exitCode, 0) << option << null.err;
        // A log lost after the pages were written is exit 3; a lost project set, exit 1.
        const Outcome full = runCli(scratch, args(scratch / "full"));
        EXPECT_EQ(full.exitCode, option == std::string("-l") ? 3 : 1) << option;
        for (const char* device : {"null", "full"})
            EXPECT_TRUE(std::filesystem::is_character_file(scratch / device)) << option;

        // A FIFO that nothing reads is refused at once, never waited on.
        ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0644), 0);
        const Outcome fifo = runCli(scratch, args(scratch / "fifo"));
        EXPECT_EQ(fifo.exitCode, option == std::string("-l") ? 3 : 1) << option;
        if (option == std::string("-l")) {
            EXPECT_NE(fifo.err.find("a FIFO that nothing reads"), std::string::npos) << fifo.err;
        }
        EXPECT_EQ(std::filesystem::status(scratch / "fifo").type(),
                  std::filesystem::file_type::fifo);
        std::filesystem::remove(scratch / "fifo");

        // A link is followed: the file it names is replaced, the link stays.
        scratch.writeFile("target", "old");
        std::filesystem::create_symlink("target", scratch / "link");
        const Outcome link = runCli(scratch, args(scratch / "link"));
        EXPECT_EQ(link.exitCode, 0) << option << link.err;
        EXPECT_TRUE(std::filesystem::is_symlink(scratch / "link"));
        EXPECT_NE(readFile(scratch / "target"), "old");
        std::filesystem::remove(scratch / "link");
        std::filesystem::remove(scratch / "target");
    }
}

TEST_F(CliTest, LogIntoAFifoReachesItsReader) {
    site.makeFolder("docs");
    ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0644), 0);
    // Opened for reading first, so the program finds a reader; the report fits the pipe.
    const int reader = ::open((scratch / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const Outcome run = runCli(scratch, {"-q", "-l", scratch / "fifo", site.path()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    char text[4096] = {};
    const ssize_t got = ::read(reader, text, sizeof text - 1);
    ::close(reader);
    ASSERT_GT(got, 0);
    EXPECT_TRUE(std::string(text).ends_with(site.path() + "\r\n" + site.path() + "docs/")) << text;
}

TEST_F(CliTest, ProjectsThatAreNoRegularFilesOrTooLargeExitTwoAndWriteNothing) {
    ASSERT_EQ(runCli(scratch, {"--save-project", scratch / "p.blp"}).exitCode, 0);
    ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0644), 0);
    {
        const int big = ::open((scratch / "big.blp").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_EQ(::ftruncate(big, (64 << 20) + 1), 0);
        ::close(big);
    }
    // A companion that never ends is as bad as a main file that never ends.
    std::filesystem::remove(scratch / "p_END");
    std::filesystem::create_symlink("/dev/zero", scratch / "p_END");
    const struct {
        std::string project;
        std::string reason;
    } cases[] = {
        {"/dev/zero", "/dev/zero: not a regular file"},
        {scratch / "fifo", scratch / "fifo: not a regular file"},
        {scratch / "big.blp", scratch / "big.blp: larger than 64 MiB"},
        {scratch / "p.blp", scratch / "p_END: not a regular file"},
    };
    for (const auto& c : cases) {
        const Outcome run = runCli(scratch, {"--project", c.project, site.path()});
        EXPECT_EQ(run.exitCode, 2) << c.project;
        EXPECT_NE(run.err.find(c.reason + "\n"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(site / "index.html"));
    }
}

TEST_F(CliTest, OutputThatCannotBeWrittenIsNeverASuccess) {
    site.makeFolder("sub");
    const struct {
        const char* what;
        std::vector<std::string> args;
        Redirect redirect;
        int exitCode;
        std::string err; // what stderr begins with, when it is caught
    } cases[] = {
        {"report lost after the pages were written",
         {site.path()},
         {.out = "/dev/full", .err = ""},
         3,
         "brevlane-cli: cannot write to standard output: no space left on device\n"},
        {"help lost",
         {"--help"},
         {.out = "/dev/full", .err = ""},
         1,
         "brevlane-cli: cannot write to standard output: no space left on device\n"},
        {"quiet run: nothing to lose", {"-q", site.path()}, {.out = "/dev/full", .err = ""}, 0, ""},
        {"warning lost",
         {"-q", "-t", "tar.gz", site.path()},
         {.out = "", .err = "/dev/full"},
         3,
         ""},
        {"quiet run with nothing to say",
         {"-q", site.path()},
         {.out = "", .err = "/dev/full"},
         0,
         ""},
    };
    for (const auto& c : cases) {
        const Outcome run = runCli(scratch, c.args, c.redirect);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << ": " << run.err;
        if (c.redirect.err.empty()) {
            EXPECT_EQ(run.err, c.err) << c.what;
        }
    }
    EXPECT_TRUE(std::filesystem::exists(site / "sub/index.html"));
}

TEST_F(CliTest, FileTypeOptionsAreReadAsMeant) {
    site.writeFile("a.txt", "");
    site.writeFile("b.htm", "");
    site.writeFile("c.pdf", "");
    site.writeFile("d.tar.gz", "");
    const std::string warning =
        "brevlane-cli: warning: file type 'tar.gz' holds a dot, but a type is the text after the "
        "last dot of a name: it is kept as 'targz'; for names ending in .gz give 'gz'\n";
    const struct {
        std::string types;
        int exitCode;
        std::vector<std::string> listed; // the files on the page
        std::string err;
    } cases[] = {
        {"txt , htm", 0, {"a.txt", "b.htm"}, ""},
        {" PDF ", 0, {"c.pdf"}, ""},
        {"gz", 0, {"d.tar.gz"}, ""},
        {"tar.gz", 0, {}, warning},
        {",,,",
         2,
         {},
         "brevlane-cli: no file type in ',,,' (to list all files, give --all-types)\n"},
        {"", 2, {}, "brevlane-cli: no file type in '' (to list all files, give --all-types)\n"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(site / "index.html");
        const Outcome run = runCli(scratch, {"-q", "-t", c.types, site.path()});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.types;
        EXPECT_TRUE(run.err.starts_with(c.err)) << c.types << ": " << run.err;
        if (c.exitCode != 0) {
            EXPECT_EQ(run.err.size(), c.err.size() + 48) << run.err; // and the --help hint
            EXPECT_FALSE(std::filesystem::exists(site / "index.html")) << c.types;
            continue;
        }
        EXPECT_EQ(run.err, c.err);
        const std::string page = readFile(site / "index.html");
        for (const char* file : {"a.txt", "b.htm", "c.pdf", "d.tar.gz"}) {
            const bool expected = std::ranges::find(c.listed, file) != c.listed.end();
            EXPECT_EQ(page.find(std::string(">") + file + "</A>") != std::string::npos, expected)
                << c.types << ": " << file;
        }
    }
}

TEST_F(CliTest, ControlCharactersInNamesReachATerminalEscaped) {
    const std::string hostile = "x\033[2J\033]0;owned\a";
    site.makeFolder(hostile);
    site.writeFile(hostile + "/index.html", "keep");
    ::chmod((site / (hostile + "/index.html")).c_str(), 0444);
    const std::string shown = R"(x\033[2J\033]0;owned\a)";

    const Outcome terminal = runOnTerminal({site.path()});
    ASSERT_EQ(terminal.exitCode, 1) << terminal.out;
    EXPECT_EQ(terminal.out.find_first_of("\033\a"), std::string::npos) << terminal.out;
    // The report line and the message that names the read-only page.
    EXPECT_NE(terminal.out.find("\r\n" + site.path() + shown + "/\r\n"), std::string::npos)
        << terminal.out;
    EXPECT_NE(terminal.out.find("cannot write " + site.path() + shown + "/index.html"),
              std::string::npos)
        << terminal.out;

    // Files and pipes get the bytes.
    const Outcome piped = runCli(scratch, {site.path()});
    EXPECT_EQ(piped.exitCode, 1);
    EXPECT_NE(piped.out.find("\n" + site.path() + hostile + "/\n"), std::string::npos);
    EXPECT_NE(piped.err.find("cannot write " + site.path() + hostile + "/index.html"),
              std::string::npos);
    EXPECT_EQ(piped.out.find(shown), std::string::npos);
}

TEST_F(CliTest, RepeatRunsOverAnUnchangedTreeRewriteNothingFromTheSecond) {
    site.makeFolder("a/b");
    site.writeFile("a/file.txt", "data");
    // Every page's inode and bytes: a rewritten page is a new file.
    const auto pages = [&] {
        std::vector<std::pair<ino_t, std::string>> found;
        for (const char* leaf : {"index.html", "a/index.html", "a/b/index.html"}) {
            struct stat info {};
            ::stat((site / leaf).c_str(), &info);
            found.emplace_back(info.st_ino, readFile(site / leaf));
        }
        return found;
    };
    std::vector<std::vector<std::pair<ino_t, std::string>>> after;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(runCli(scratch, {"-q", site.path()}).exitCode, 0);
        after.push_back(pages());
    }
    // The first run already lists each page in its own folder, at the page's own size.
    for (std::size_t page = 0; page < 3; ++page) {
        const std::string& text = after[0][page].second;
        EXPECT_NE(text.find(R"(<A HREF="index.html">index.html</A></TD><TD  Class="info" >)" +
                            std::to_string(text.size()) + "</TD>"),
                  std::string::npos)
            << page;
    }
    EXPECT_EQ(after[1], after[0]);
    EXPECT_EQ(after[2], after[0]);
}

// Listing a folder without its ignore file could publish what it hides: the run writes nothing.
TEST_F(CliTest, AnIgnoreFileThatCannotBeReadExitsTwoNamingItAndWritesNothing) {
    site.makeFolder("a/b");
    site.writeFile("a/secret.txt", "s");
    std::filesystem::create_directory(site / "a/.brevlaneignore");
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"--no-size"}, {"-k", "asp"}, {"--watch"}}) {
        std::vector<std::string> args = options;
        args.push_back(site.path());
        const Outcome run = runCli(scratch, args);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find("cannot read the ignore file " + site.path() +
                               "a/.brevlaneignore: not a regular file"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, "");
        for (const auto& item : std::filesystem::recursive_directory_iterator(site.path()))
            EXPECT_NE(item.path().stem(), "index") << item.path();
    }
}

TEST_F(CliTest, HiddenAndExcludedEntriesStayOffThePages) {
    site.makeFolder(".git");
    site.makeFolder("build");
    site.writeFile(".env", "secret");
    site.writeFile("a.txt", "a");
    site.writeFile("a.bak", "b");
    site.writeFile(".brevlaneignore", "*.bak\n");
    const Outcome run = runCli(scratch, {"-q", "--exclude", "build/", site.path()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string page = readFile(site / "index.html");
    EXPECT_NE(page.find(R"(HREF="a.txt")"), std::string::npos);
    for (const char* gone : {".git", "build", ".env", "a.bak", ".brevlaneignore"})
        EXPECT_EQ(page.find(std::string("HREF=\"") + gone), std::string::npos) << gone;
    EXPECT_FALSE(std::filesystem::exists(site / ".git/index.html"));
    EXPECT_FALSE(std::filesystem::exists(site / "build/index.html"));

    const Outcome hidden = runCli(scratch, {"-q", "--hidden", site.path()});
    EXPECT_EQ(hidden.exitCode, 0) << hidden.err;
    const std::string shown = readFile(site / "index.html");
    EXPECT_NE(shown.find(R"(HREF=".env")"), std::string::npos);
    EXPECT_NE(shown.find(R"(HREF=".git/index.html")"), std::string::npos);
    EXPECT_EQ(shown.find(R"(HREF=".brevlaneignore")"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(site / ".git/index.html"));
}

// A file made now but last changed in 2001: each choice of date shows its own day.
TEST_F(CliTest, DateChoosesTheBirthOrTheModificationTime) {
    site.writeFile("copied.txt", "old");
    const timespec times[2] = {{981'158'400, 0}, {981'158'400, 0}}; // 2001-02-03T00:00:00Z
    ASSERT_EQ(::utimensat(AT_FDCWD, (site / "copied.txt").c_str(), times, 0), 0);
    struct statx info {};
    ASSERT_EQ(::statx(AT_FDCWD, (site / "copied.txt").c_str(), 0, STATX_BTIME, &info), 0);
    const bool birthRecorded = (info.stx_mask & STATX_BTIME) != 0 && info.stx_btime.tv_sec != 0;
    const struct {
        std::vector<std::string> options;
        bool showsOldDay;
    } cases[] = {
        {{}, !birthRecorded},
        {{"--date", "created"}, !birthRecorded},
        {{"--date=modified"}, true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"-q"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(site.path());
        ASSERT_EQ(runCli(scratch, args).exitCode, 0);
        const std::string page = readFile(site / "index.html");
        const auto row = page.find(">copied.txt</A>");
        ASSERT_NE(row, std::string::npos);
        EXPECT_EQ(page.find("02/03/2001", row) != std::string::npos, c.showsOldDay)
            << (c.options.empty() ? "default" : c.options.back());
    }
}

// Names a visitor chooses: quotes, markup, control characters, bytes that are not UTF-8. The
// listing is read back with Python's json module; each name must come back byte for byte
// through os.fsencode, and each link must name the entry it belongs to.
TEST_F(CliTest, JsonListingGivesBackEveryNameAndLink) {
    const std::vector<std::string> names{"quote\"d",        "<img src=x onerror=alert(1)>",
                                         "ctl\x01\x1f\x7f", "bad\xff\xfe",
                                         "cut\xe2\x82",     "tab\tand\nline",
                                         "100% & more",     "caf\xc3\xa9 \xf0\x9f\x93\x81",
                                         "back\\slash",     "plus+sign"};
    for (const std::string& name : names)
        site.writeFile(name, "x");
    site.makeFolder("dir \xff");
    ASSERT_EQ(runCli(scratch, {"-q", "--json", site.path()}).exitCode, 0);

    const std::string script = scratch / "read.py";
    {
        std::ofstream(script) << R"(import json, os, sys, urllib.parse
with open(sys.argv[1], encoding="utf-8") as f:
    listing = json.load(f)
assert listing["folder"] == "", listing["folder"]
for entry in listing["entries"]:
    name = os.fsencode(entry["name"])
    href = urllib.parse.unquote_to_bytes(entry["href"])
    sys.stdout.write(name.hex() + " " + href.hex() + " " + entry["type"] + "\n")
)";
    }
    const std::string output = scratch / "read.out";
    const std::string command =
        "/usr/bin/python3 '" + script + "' '" + (site / "index.json") + "' > '" + output + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readFile(output);

    const auto hex = [](const std::string& bytes) {
        std::string out;
        for (const unsigned char c : bytes) {
            out += "0123456789abcdef"[c >> 4];
            out += "0123456789abcdef"[c & 15];
        }
        return out;
    };
    std::vector<std::string> want{hex("dir \xff") + " " + hex("dir \xff/index.html") + " folder"};
    // The page is listed as it stands once written, and the listing leaves itself out.
    for (const std::string& name : names)
        want.push_back(hex(name) + " " + hex(name) + " file");
    want.push_back(hex("index.html") + " " + hex("index.html") + " file");
    std::vector<std::string> got;
    std::string lines = readFile(output);
    for (std::size_t at = 0; at < lines.size();) {
        const std::size_t end = lines.find('\n', at);
        got.push_back(lines.substr(at, end - at));
        at = end + 1;
    }
    std::sort(want.begin() + 1, want.end());
    std::sort(got.begin() + std::min<std::size_t>(1, got.size()), got.end());
    EXPECT_EQ(got, want);
}

// The modern set shows times of day, but not in the page's own row: a run an hour after the
// last one, over an unchanged tree, must not write the page again.
TEST_F(CliTest, ModernPagesSettleWhateverTheTimeOfTheirLastWrite) {
    site.writeFile("a.txt", "data");
    const std::string modern = std::string(BREVLANE_TEMPLATES_DIR) + "modern.blp";
    const std::vector<std::string> args{"-q", "-p", modern, "--date", "modified", site.path()};
    const auto page = site / "index.html";
    const auto inode = [&] {
        struct stat info {};
        ::stat(page.c_str(), &info);
        return info.st_ino;
    };
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(runCli(scratch, args).exitCode, 0);
    // As if written at the start of today (TZ is UTC here): another minute, the same day.
    const timespec today{::time(nullptr) / 86400 * 86400, 0};
    const timespec times[2] = {today, today};
    ASSERT_EQ(::utimensat(AT_FDCWD, page.c_str(), times, 0), 0);
    const auto before = inode();
    ASSERT_EQ(runCli(scratch, args).exitCode, 0);
    EXPECT_EQ(inode(), before);
    EXPECT_NE(readFile(page).find("a.txt</A></TD><TD  class=\"s\" >4</TD><TD  class=\"t\" ><time "),
              std::string::npos);
}

} // namespace
} // namespace brevlane
