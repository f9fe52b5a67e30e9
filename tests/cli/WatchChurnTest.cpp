#include "Background.h"
#include "PageFiles.h"
#include "TempDir.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace brevlane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Background;
using testing::differingPages;
using testing::pageFiles;
using testing::TempDir;

// What one churn step does to the watched tree.
enum class Step {
    CreateFile,
    GrowFile,
    RemoveFile,
    RenameFile,   // to another name, maybe in another folder
    MakeFolder,   // empty
    RenameFolder, // within the tree, never into itself
    MoveFolderIn, // from beside the tree, maybe carrying pages it got there
    MoveFolderOut,
    RemoveFolder, // with everything in it
    MakeNested,   // three levels made and filled at once
};
constexpr Step allSteps[] = {Step::CreateFile,   Step::GrowFile,      Step::RemoveFile,
                             Step::RenameFile,   Step::MakeFolder,    Step::RenameFolder,
                             Step::MoveFolderIn, Step::MoveFolderOut, Step::RemoveFolder,
                             Step::MakeNested};

bool isOutput(const fs::path& path) {
    const std::string leaf = path.filename();
    return leaf.starts_with("index.") || leaf.starts_with(".brevlane-");
}

// Applies steps to `tree` with `outside` as the place folders move out to and in from. The
// steps' targets and the pauses between them come from the seed alone (std::mt19937's output
// is the same everywhere), so a failing churn can be replayed; the log names every step.
class Churn {
public:
    Churn(std::string tree, std::string outside, std::uint32_t seed)
        : tree_(std::move(tree)), outside_(std::move(outside)), random_(seed) {}

    void apply(Step step) {
        switch (step) {
        case Step::CreateFile: {
            const std::string file = pick(folders(tree_, true)) + fresh("f") + ".txt";
            write(file, bytes(1 + pick(3000)), std::ios::trunc);
            note("create " + file);
            break;
        }
        case Step::GrowFile: {
            const auto all = files();
            if (all.empty()) return apply(Step::CreateFile);
            const std::string file = pick(all);
            write(file, bytes(1 + pick(2000)), std::ios::app);
            note("grow " + file);
            break;
        }
        case Step::RemoveFile: {
            const auto all = files();
            if (all.empty()) return apply(Step::CreateFile);
            const std::string file = pick(all);
            fs::remove(tree_ + file);
            note("remove " + file);
            break;
        }
        case Step::RenameFile: {
            const auto all = files();
            if (all.empty()) return apply(Step::CreateFile);
            const std::string from = pick(all);
            const std::string to = pick(folders(tree_, true)) + fresh("r") + ".txt";
            fs::rename(tree_ + from, tree_ + to);
            note("rename " + from + " to " + to);
            break;
        }
        case Step::MakeFolder: {
            const std::string folder = pick(folders(tree_, true)) + fresh("d");
            fs::create_directory(tree_ + folder);
            note("make folder " + folder);
            break;
        }
        case Step::RenameFolder: {
            const auto all = folders(tree_, false);
            if (all.empty()) return apply(Step::MakeNested);
            const std::string from = pick(all);
            std::vector<std::string> targets;
            for (const std::string& folder : folders(tree_, true))
                if (!folder.starts_with(from)) targets.push_back(folder);
            const std::string to = pick(targets) + fresh("m");
            fs::rename(tree_ + from, tree_ + to);
            note("rename folder " + from + " to " + to);
            break;
        }
        case Step::MoveFolderIn: {
            auto away = folders(outside_, false, 1);
            if (away.empty()) {
                away.push_back(fresh("w") + "/");
                fs::create_directory(outside_ + away.back());
                std::ofstream(outside_ + away.back() + "w.txt") << bytes(1 + pick(500));
            }
            const std::string from = pick(away);
            const std::string to = pick(folders(tree_, true)) + fresh("i");
            fs::rename(outside_ + from, tree_ + to);
            note("move in " + from + " to " + to);
            break;
        }
        case Step::MoveFolderOut: {
            const auto all = folders(tree_, false);
            if (all.empty()) return apply(Step::MakeNested);
            const std::string from = pick(all);
            fs::rename(tree_ + from, outside_ + fresh("o"));
            note("move out " + from);
            break;
        }
        case Step::RemoveFolder: {
            const auto all = folders(tree_, false);
            if (all.empty()) return apply(Step::MakeFolder);
            const std::string folder = pick(all);
            fs::remove_all(tree_ + folder);
            note("remove folder " + folder);
            break;
        }
        case Step::MakeNested: {
            std::string folder = pick(folders(tree_, true));
            const std::string top = folder;
            for (int level = 0; level < 3; ++level) {
                folder += fresh("n") + "/";
                fs::create_directory(tree_ + folder);
                for (std::uint32_t i = 0, count = 1 + pick(3); i < count; ++i)
                    write(folder + fresh("g") + ".txt", bytes(1 + pick(800)), std::ios::trunc);
            }
            note("make nested " + folder + " below " + (top.empty() ? "the top" : top));
            break;
        }
        }
    }

    // `count` steps of every kind in a seeded order, with seeded pauses: some steps land in
    // one burst, some in the next.
    void mixed(int count, std::chrono::milliseconds settle) {
        for (int i = 0; i < count; ++i) {
            apply(allSteps[pick(std::size(allSteps))]);
            const std::uint32_t pause = pick(4);
            if (pause > 1) std::this_thread::sleep_for(settle * (pause - 1) * 2);
        }
    }

    const std::string& log() const { return log_; }

private:
    std::uint32_t pick(std::size_t below) { return static_cast<std::uint32_t>(random_() % below); }
    template <typename T> const T& pick(const std::vector<T>& from) {
        return from[pick(from.size())];
    }
    std::string fresh(const std::string& prefix) { return prefix + std::to_string(next_++); }
    std::string bytes(std::size_t count) { return std::string(count, char('a' + pick(26))); }
    void note(const std::string& line) { log_ += line + "\n"; }
    void write(const std::string& file, const std::string& text, std::ios::openmode mode) {
        std::ofstream(tree_ + file, std::ios::binary | std::ios::out | mode) << text;
    }

    // The folders below `base` (relative, ending in "/"), sorted so the seed alone decides
    // which is picked; with `withTop`, "" for `base` itself first.
    static std::vector<std::string> folders(const std::string& base, bool withTop,
                                            int depth = 1000) {
        std::vector<std::string> found;
        if (withTop) found.push_back("");
        for (auto it = fs::recursive_directory_iterator(base); it != fs::end(it); ++it) {
            if (it.depth() + 1 >= depth) it.disable_recursion_pending();
            std::error_code gone;
            if (it->is_directory(gone) && !it->is_symlink(gone))
                found.push_back(fs::relative(it->path(), base).string() + "/");
        }
        std::sort(found.begin() + (withTop ? 1 : 0), found.end());
        return found;
    }
    // The files of the tree that the churn made; the program's pages are left alone.
    std::vector<std::string> files() const {
        std::vector<std::string> found;
        for (const auto& item : fs::recursive_directory_iterator(tree_)) {
            std::error_code gone; // a page's temporary file may go while it is looked at
            if (item.is_regular_file(gone) && !isOutput(item.path()))
                found.push_back(fs::relative(item.path(), tree_).string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    std::string tree_;
    std::string outside_;
    std::mt19937 random_;
    int next_ = 0;
    std::string log_;
};

// For each page that differs, the text around its first differing byte, as watching left it
// and as the fresh run wrote it.
std::string differences(const std::map<std::string, std::string>& watched,
                        const std::map<std::string, std::string>& fresh) {
    const auto around = [](const std::string& text, std::size_t at) {
        const std::size_t from = std::min(text.size(), at > 80 ? at - 80 : 0);
        return text.substr(from, 200);
    };
    std::string told;
    for (const std::string& path : differingPages(watched, fresh)) {
        const std::string before = watched.contains(path) ? watched.at(path) : "(none)";
        const std::string after = fresh.contains(path) ? fresh.at(path) : "(none)";
        const auto at = static_cast<std::size_t>(
            std::mismatch(before.begin(), before.end(), after.begin(), after.end()).first -
            before.begin());
        told +=
            path + "\n  watch: " + around(before, at) + "\n  fresh: " + around(after, at) + "\n";
    }
    return told;
}

// A page setting and the churn applied under it: `plan` when given, else `mixedSteps` steps of
// every kind.
struct ChurnCase {
    const char* name;
    std::vector<std::string> options;
    std::uint32_t seed = 31;
    int mixedSteps = 40;
    std::vector<Step> plan = {};
};

void PrintTo(const ChurnCase& churnCase, std::ostream* out) {
    *out << churnCase.name;
}

const std::string modern = std::string(BREVLANE_TEMPLATES_DIR) + "modern.blp";

const ChurnCase churnCases[] = {
    {.name = "html", .options = {}},
    {.name = "asp", .options = {"-k", "asp"}},
    {.name = "json", .options = {"--json"}},
    {.name = "parent_link", .options = {"--parent-link"}},
    {.name = "date_modified", .options = {"--date", "modified"}},
    {.name = "modern", .options = {"-p", modern}},
    {.name = "json_date_modified", .options = {"--json", "--date", "modified"}},
    // The listings below a renamed folder hold its new path in "folder" (and so their size, on
    // every page above them). Seed 2 renames a/ to c/d/m0.
    {.name = "json_folder_renamed", .options = {"--json"}, .seed = 2, .plan = {Step::RenameFolder}},
};

constexpr auto settle = 30ms;

class WatchChurnTest : public ::testing::TestWithParam<ChurnCase> {
protected:
    void SetUp() override {
        site.makeFolder("a/b");
        site.writeFile("a/b/f.txt", "deep");
        site.writeFile("a/g.txt", "in a");
        site.makeFolder("c/d/e");
        site.writeFile("c/d/e/h.txt", "deeper");
        site.makeFolder("empty");
        site.writeFile("top.txt", "top");
        outside.makeFolder("away/under");
        outside.writeFile("away/under/u.txt", "under");
        outside.writeFile("away/v.txt", "v");
    }

    std::vector<std::string> command(bool watching) const {
        std::vector<std::string> argv{BREVLANE_CLI_PATH};
        if (watching)
            argv.insert(argv.end(), {"--watch", "--settle", std::to_string(settle.count())});
        else
            argv.push_back("-q");
        argv.insert(argv.end(), GetParam().options.begin(), GetParam().options.end());
        argv.push_back(site.path());
        return argv;
    }

    // Waits until the program has printed nothing for many settle times: every burst the
    // churn set off has been written by then.
    static bool quiet(const Background& cli) {
        auto printed = cli.out().size();
        auto since = std::chrono::steady_clock::now();
        return Background::waitFor(
            [&] {
                const auto now = std::chrono::steady_clock::now();
                if (const auto size = cli.out().size(); size != printed) {
                    printed = size;
                    since = now;
                }
                return now - since > 25 * settle;
            },
            30s);
    }

    TempDir scratch;
    TempDir site;
    TempDir outside;
};

TEST_P(WatchChurnTest, WatchingEndsWithThePagesAFreshRunWrites) {
    const ChurnCase& churnCase = GetParam();
    Background cli(scratch, command(true));
    ASSERT_TRUE(Background::waitFor(
        [&] { return cli.err().find("brevlane-cli: watching ") != std::string::npos; }, 10s))
        << cli.err();
    const std::size_t reportEnd = cli.out().size();

    Churn churn(site.path(), outside.path(), churnCase.seed);
    if (churnCase.plan.empty()) churn.mixed(churnCase.mixedSteps, settle);
    for (const Step step : churnCase.plan)
        churn.apply(step);
    SCOPED_TRACE("seed " + std::to_string(churnCase.seed) + ", steps:\n" + churn.log());

    ASSERT_TRUE(quiet(cli)) << "still writing pages";
    cli.signal(SIGTERM);
    ASSERT_EQ(cli.exitCode(10s), 0) << cli.err();
    // Read before the fresh run, which writes its output where this one's was.
    const std::string printed = cli.out().substr(reportEnd);
    EXPECT_NE(printed, "") << "the churn wrote no page";
    const auto watched = pageFiles(site.path());

    Background fresh(scratch, command(false));
    ASSERT_EQ(fresh.exitCode(30s), 0) << fresh.err();
    const auto rewritten = pageFiles(site.path());
    EXPECT_EQ(differingPages(watched, rewritten), std::vector<std::string>{})
        << differences(watched, rewritten) << "watch printed:\n"
        << printed;
}

const auto caseName = [](const auto& test) { return std::string(test.param.name); };
INSTANTIATE_TEST_SUITE_P(Settings, WatchChurnTest, ::testing::ValuesIn(churnCases), caseName);

} // namespace
} // namespace brevlane
