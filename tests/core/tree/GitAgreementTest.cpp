#include "TempDir.h"
#include "core/platform/PosixFileSystem.h"
#include "core/tree/TreeRules.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace brevlane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

enum class Kind { File, Folder, LinkToFolder };

// An ignore file at the top of a tree that holds one entry (and the folders above it), asked
// about that entry. Where the two answers differ, the difference is ours on purpose.
struct GitCase {
    const char* rules;
    const char* path;
    Kind kind;
    bool gitIgnores;
    bool weIgnore;
};

const GitCase gitCases[] = {
    // An editor's byte-order mark before the first rule.
    {"\xEF\xBB\xBF*.bak\n", "secret.bak", Kind::File, true, true},
    {"***/c\n", "c", Kind::File, true, true},
    {"***/c\n", "a/b/c", Kind::File, true, true},
    {"**\\/c\n", "a/c", Kind::File, true, true},
    {"a//c\n", "a/c", Kind::File, false, false},
    // A lone "\" at the end, a "[" never closed, an unknown class: git matches nothing.
    {"x\\\n", "x\\", Kind::File, false, false},
    {"[x\n", "[x", Kind::File, false, false},
    {"*[x\n", "a[x", Kind::File, false, false},
    {"[[:foo:]]x\n", "ax", Kind::File, false, false},
    {"[[:a]x\n", ":x", Kind::File, true, true},
    {"[x/[a-c]\n", "b", Kind::Folder, true, true},
    {"a[[:space:]]b\n", "a\vb", Kind::File, false, false},
    {"a[[:space:]]b\n", "a\tb", Kind::File, true, true},
    // A rule for folders passes a link to one; a rule for names does not.
    {"lnk/\n", "lnk", Kind::LinkToFolder, false, false},
    {"lnk\n", "lnk", Kind::LinkToFolder, true, true},
    {"a/\n", "a", Kind::Folder, true, true},
    {"a/\n!a/c\n", "a/c", Kind::File, true, true}, // no way back out of a left-out folder
    {"trail\\ \n", "trail ", Kind::File, true, true},
    // Git reads "?" and "[...]" a byte at a time; here they take a character, as the
    // server-script page's pattern does (docs/compatibility.md).
    {"[\xC3\xA9]\n", "\xC3\xA9", Kind::File, false, true},
    {"?\n", "\xC3\xA9", Kind::File, false, true},
    {"??\n", "\xC3\xA9", Kind::File, true, false},
};

void PrintTo(const GitCase& c, std::ostream* out) {
    *out << '"' << c.rules << "\" against \"" << c.path << '"';
}

void makeEntry(const TempDir& top, const GitCase& c) {
    const fs::path path = top / c.path;
    fs::create_directories(path.parent_path());
    switch (c.kind) {
    case Kind::File:
        top.writeFile(c.path, "x");
        break;
    case Kind::Folder:
        fs::create_directory(path);
        break;
    case Kind::LinkToFolder:
        fs::create_directory(top / "target");
        fs::create_directory_symlink("target", path);
        break;
    }
    top.writeFile(".brevlaneignore", c.rules);
    top.writeFile(".gitignore", c.rules);
}

// Whether a walk from `top` leaves `path` out: at each folder on the way, the rules in force
// there applied to its listing, as a run applies them.
bool weLeaveOut(const std::string& top, std::string_view path) {
    PosixFileSystem files;
    TreeRules rules(files, PublishingRules{.showHidden = true, .excludes = {}}, top);
    std::string folder = top;
    while (true) {
        auto entries = files.readFolder(folder);
        EXPECT_TRUE(entries.has_value()) << folder;
        if (!entries) return false;
        EXPECT_TRUE(rules.learn(folder, *entries).has_value()) << folder;
        rules.rulesFor(folder).filter(*entries);
        const auto slash = path.find('/');
        const std::string name(path.substr(0, slash));
        if (std::ranges::find(*entries, name, &Entry::name) == entries->end()) return true;
        if (slash == std::string_view::npos) return false;
        folder += name + "/";
        path.remove_prefix(slash + 1);
    }
}

// Runs git with `args` in `folder`, its output discarded and no configuration of this machine
// read; the exit status, or -1 when git cannot be started.
int git(const std::string& folder, std::vector<std::string> args) {
    args.insert(args.begin(), {"git", "-C", folder, "-c", "core.excludesFile=/dev/null"});
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> settings = {"GIT_CONFIG_NOSYSTEM=1", "GIT_CONFIG_GLOBAL=/dev/null"};
    std::vector<char*> env;
    for (std::string& setting : settings)
        env.push_back(setting.data());
    for (char** inherited = environ; *inherited != nullptr; ++inherited)
        env.push_back(*inherited);
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int status = 0;
    const bool started =
        posix_spawnp(&child, "git", &actions, nullptr, argv.data(), env.data()) == 0 &&
        ::waitpid(child, &status, 0) == child;
    posix_spawn_file_actions_destroy(&actions);
    return started && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class GitAgreementTest : public ::testing::TestWithParam<GitCase> {};

// The table says what git does; git itself, where it is installed, checks the table.
TEST_P(GitAgreementTest, TheRulesLeaveOutWhatGitIgnores) {
    const GitCase& c = GetParam();
    TempDir top;
    makeEntry(top, c);
    EXPECT_EQ(weLeaveOut(top.path(), c.path), c.weIgnore) << c.rules << " vs " << c.path;

    const int made = git(top.path(), {"init", "-q"});
    if (made == -1) GTEST_SKIP() << "git not found: checked against the table only";
    ASSERT_EQ(made, 0) << "git init failed";
    // "./" keeps a name like ":x" from being read as a pathspec's magic.
    const int asked =
        git(top.path(), {"check-ignore", "-q", "--no-index", "--", "./" + std::string(c.path)});
    ASSERT_TRUE(asked == 0 || asked == 1) << "git check-ignore failed: " << asked;
    EXPECT_EQ(asked == 0, c.gitIgnores) << c.rules << " vs " << c.path;
}

INSTANTIATE_TEST_SUITE_P(Table, GitAgreementTest, ::testing::ValuesIn(gitCases));

} // namespace
} // namespace brevlane
