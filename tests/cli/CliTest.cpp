#include "TempDir.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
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

// Runs brevlane-cli with `args`, its output caught in files of `scratch`.
Outcome runCli(const TempDir& scratch, const std::vector<std::string>& args) {
    const std::string outPath = scratch / "stdout";
    const std::string errPath = scratch / "stderr";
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
    outcome.out = readFile(outPath);
    outcome.err = readFile(errPath);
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
    const Outcome run = runCli(scratch, {"-q", "-l", scratch / "run.log", site.path()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "brevlane-cli: cannot write " + site.path() +
                           "a/index.html: permission denied \u2014 make sure read-only attributes "
                           "are turned off\n");
    const std::string soFar =
        "Sucessfully Created File(s) in:\n\n" + site.path() + "\n" + site.path() + "a/";
    EXPECT_EQ(run.out, soFar + "\n");
    std::string log = readFile(scratch / "run.log");
    std::erase(log, '\r');
    EXPECT_EQ(log, soFar);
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

TEST_F(CliTest, BadBaseNameFailsWithTheFileNameAdvice) {
    const Outcome run = runCli(scratch, {"--name", "a/b", site.path()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot write " + site.path() +
                           "a/b.html: bad file name \u2014 please "
                           "check your file name for invalid characters"),
              std::string::npos)
        << run.err;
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

TEST_F(CliTest, FullDiskWarnsPerPageAndExitsThree) {
    if (::geteuid() != 0 || std::system("command -v unshare >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs root and unshare for a private tmpfs";
    site.makeFolder("small");
    const std::string script = "mount -t tmpfs -o size=64k tmpfs '" + site / "small" +
                               "' || exit 1; mkdir '" + site / "small/a" + "'; cat /dev/zero > '" +
                               site / "small/a/fill" + "' 2>/dev/null; '" + BREVLANE_CLI_PATH +
                               "' -q '" + site / "small" + "' > '" + scratch / "out" + "' 2> '" +
                               scratch / "err" + "'; echo \\$? > '" + scratch / "code" + "'";
    const int status = std::system(("unshare -m sh -c \"" + script + "\" 2>/dev/null").c_str());
    if (status != 0 || !std::filesystem::exists(scratch / "code"))
        GTEST_SKIP() << "no private tmpfs here";
    EXPECT_EQ(readFile(scratch / "code"), "3\n");
    EXPECT_NE(readFile(scratch / "err").find("warning: cannot write "), std::string::npos);
    EXPECT_NE(readFile(scratch / "err").find("no space left on device"), std::string::npos);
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

TEST_F(CliTest, ProjectThatCannotBeReadExitsTwoAndWritesNoPage) {
    scratch.writeFile("broken.blp", "one line only");
    const struct {
        std::string project;
        std::string error;
    } cases[] = {
        {scratch / "broken.blp", "brevlane-cli: Error opening file.\n"},
        {scratch / "missing.blp", "brevlane-cli: no such project file: "},
    };
    for (const auto& c : cases) {
        const Outcome run = runCli(scratch, {"--project", c.project, site.path()});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.starts_with(c.error)) << run.err;
        EXPECT_FALSE(std::filesystem::exists(site / "index.html"));
    }
}

TEST_F(CliTest, MissingCompanionIsToldAndTheRunGoesOn) {
    const std::string project = scratch / "p.blp";
    ASSERT_EQ(runCli(scratch, {"--save-project", project}).exitCode, 0);
    std::filesystem::remove(scratch / "p_START");
    const Outcome run = runCli(scratch, {"-q", "--project", project, site.path()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "brevlane-cli: Start file does not exits.\n");
    // An empty folder's page is the start template (now empty) and the end template.
    EXPECT_EQ(readFile(site / "index.html"), "</TABLE>\r\n</BODY>\r\n</HTML>\r\n");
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
        const Outcome full = runCli(scratch, args(scratch / "full"));
        EXPECT_EQ(full.exitCode, 1) << option;
        for (const char* device : {"null", "full"})
            EXPECT_TRUE(std::filesystem::is_character_file(scratch / device)) << option;

        // A FIFO that nothing reads is refused at once, never waited on.
        ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0644), 0);
        const Outcome fifo = runCli(scratch, args(scratch / "fifo"));
        EXPECT_EQ(fifo.exitCode, 1) << option;
        if (option == std::string("-l"))
            EXPECT_NE(fifo.err.find("a FIFO that nothing reads"), std::string::npos) << fifo.err;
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

} // namespace
} // namespace brevlane
