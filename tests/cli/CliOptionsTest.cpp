#include "cli/CliOptions.h"

#include <gtest/gtest.h>

namespace brevlane {
namespace {

// A usage error as its message, so that checks can read and print it.
std::expected<CliOptions, std::string> parse(std::vector<std::string_view> args) {
    auto options = parseCliOptions(args);
    if (!options) return std::unexpected(std::move(options.error().message));
    return std::move(*options);
}

TEST(CliOptions, DefaultsAreTheProgramsStartValues) {
    auto options = parse({"site"});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->folder, "site");
    EXPECT_EQ(options->page, PageSettings{});
    EXPECT_EQ(options->run.FileName, "index");
    EXPECT_EQ(options->run.CodeSelect, ListingKind::html());
    EXPECT_FALSE(options->logFile);
    EXPECT_FALSE(options->quiet);
    EXPECT_FALSE(options->jobs);
    EXPECT_FALSE(options->watch);
    EXPECT_EQ(options->settle, std::chrono::milliseconds(200));
}

TEST(CliOptions, WatchAndItsSettleTime) {
    auto options = parse({"--watch", "--settle", "50", "-q", "site"});
    ASSERT_TRUE(options) << options.error();
    EXPECT_TRUE(options->watch);
    EXPECT_TRUE(options->quiet);
    EXPECT_EQ(options->settle, std::chrono::milliseconds(50));
    auto inline_ = parse({"-w", "--settle=0", "site"});
    ASSERT_TRUE(inline_) << inline_.error();
    EXPECT_EQ(inline_->settle, std::chrono::milliseconds(0));
}

TEST(CliOptions, EveryOptionInItsForms) {
    auto options = parse({"-k", "asp", "--name=start", "--no-size", "--no-date", "-t",
                          ".txt, PDF,,tar.gz", "--types", "blank to list all files,htm", "-l",
                          "run.log", "-q", "-j", "3", "--", "-site"});
    ASSERT_TRUE(options) << options.error();
    EXPECT_EQ(options->folder, "-site");
    EXPECT_EQ(options->run.CodeSelect, ListingKind::asp());
    EXPECT_EQ(options->run.FileName, "start");
    EXPECT_FALSE(options->page.cFileSize);
    EXPECT_FALSE(options->page.cDateFileCreated);
    EXPECT_EQ(options->page.FileList, (std::vector<std::string>{"txt", "PDF", "targz", "htm"}));
    EXPECT_EQ(options->logFile, "run.log");
    EXPECT_TRUE(options->quiet);
    EXPECT_EQ(options->jobs, 3u);
    EXPECT_EQ(parse({"--jobs=1", "site"})->jobs, 1u);
    EXPECT_EQ(parse({"-j256", "site"})->jobs, 256u);

    auto empty = parse({"-n", "", "site"});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->run.FileName, "");
    EXPECT_TRUE(parse({"--help"})->help);
    auto version = parse({"--version"});
    ASSERT_TRUE(version) << version.error();
    EXPECT_TRUE(version->version);
    EXPECT_FALSE(version->help);

    auto save = parse({"--save-project", "p.blp", "--no-date", "-p", "in.blp"});
    ASSERT_TRUE(save) << save.error();
    EXPECT_EQ(save->saveProjectFile, "p.blp");
    EXPECT_EQ(save->projectFile, "in.blp");
    EXPECT_EQ(save->folder, "");
}

TEST(CliOptions, FileTypesAreTrimmedAndAnEmptyListIsRefused) {
    const struct {
        std::vector<std::string_view> args;
        std::vector<std::string> types; // empty when the arguments are refused
        std::size_t warnings;
    } cases[] = {
        {{"-t", "txt , htm"}, {"txt", "htm"}, 0},
        {{"-t", "\tpdf\t,  doc  "}, {"pdf", "doc"}, 0},
        {{"-t", ".txt"}, {"txt"}, 0},     // a leading dot is what users type
        {{"-t", "tar.gz"}, {"targz"}, 1}, // kept by the Add rule, with a warning
        {{"-t", "a.b, c.d"}, {"ab", "cd"}, 2},
        {{"-t", "txt", "-t", "pdf"}, {"txt", "pdf"}, 0},
        {{"-t", ""}, {}, 0},
        {{"-t", ",,,"}, {}, 0},
        {{"-t", " , \t,"}, {}, 0},
        {{"-t", "..."}, {}, 0},
        {{"-t", "blank to list all files"}, {}, 0},
        {{"-t", "txt", "-t", ""}, {}, 0}, // each option must name a type
    };
    for (const auto& c : cases) {
        std::vector<std::string_view> args = c.args;
        args.push_back("site");
        auto options = parse(args);
        const std::string label(c.args[1]);
        if (c.types.empty()) {
            ASSERT_FALSE(options) << label;
            EXPECT_NE(options.error().find("no file type"), std::string::npos) << options.error();
            continue;
        }
        ASSERT_TRUE(options) << label << ": " << options.error();
        EXPECT_EQ(options->page.FileList, c.types) << label;
        ASSERT_EQ(options->warnings.size(), c.warnings) << label;
    }
    auto dotted = parse({"-t", "tar.gz", "site"});
    ASSERT_TRUE(dotted);
    EXPECT_EQ(dotted->warnings.front(),
              "file type 'tar.gz' holds a dot, but a type is the text after the last dot of a "
              "name: it is kept as 'targz'; for names ending in .gz give 'gz'");
}

TEST(CliOptions, AllTypesClearsTheListAndExcludesTypes) {
    auto all = parse({"--all-types", "site"});
    ASSERT_TRUE(all) << all.error();
    ASSERT_TRUE(all->pageOptions.fileList);
    PageSettings fromProject;
    fromProject.FileList = {"txt"};
    applyPageOptions(all->pageOptions, fromProject);
    EXPECT_TRUE(fromProject.FileList.empty());
    EXPECT_FALSE(parse({"--all-types", "-t", "txt", "site"}));
    EXPECT_FALSE(parse({"-t", "txt", "--all-types", "site"}));
}

TEST(CliOptions, PageOptionsApplyOverOtherSettings) {
    auto options = parse({"--no-size", "-t", "jpg", "site"});
    ASSERT_TRUE(options);
    PageSettings fromProject;
    fromProject.cDateFileCreated = false;
    fromProject.FileList = {"txt", "pdf"};
    applyPageOptions(options->pageOptions, fromProject);
    EXPECT_FALSE(fromProject.cFileSize);
    EXPECT_FALSE(fromProject.cDateFileCreated); // not given: the project's value stays
    EXPECT_EQ(fromProject.FileList, std::vector<std::string>{"jpg"});
}

TEST(CliOptions, UsageErrors) {
    const std::vector<std::vector<std::string_view>> cases{
        {},
        {"a", "b"},
        {"--kind", "php", "site"},
        {"--kind"},
        {"--frobnicate", "site"},
        {"--quiet=yes", "site"},
        {"-l", "", "site"},
        {""},
        {"--save-project", "x.blp", "site"},
        {"--project"},
        {"--settle", "100", "site"}, // only with --watch
        {"--watch", "--settle", "-5", "site"},
        {"--watch", "--settle", "1.5", "site"},
        {"--watch", "--settle", "", "site"},
        {"--watch", "--settle", "3600001", "site"},
        {"--watch=yes", "site"},
        {"--watch", "--save-project", "x.blp"},
        {"--version=1"},
        {"--jobs", "0", "site"},
        {"--jobs", "257", "site"},
        {"--jobs", "-1", "site"},
        {"--jobs", "2x", "site"},
        {"--jobs", "", "site"},
        {"--jobs=4294967297", "site"},
        {"site", "--jobs"},
        {"--date", "birth", "site"},
        {"--date", "", "site"},
        {"--date"},
        {"--json=yes", "site"},
        {"--parent-link=no", "site"},
    };
    for (const auto& args : cases)
        EXPECT_FALSE(parse(args)) << args.size();
}

// Each reason the reader can give, in words: the option named as it was given, the value
// quoted, and an option's value taken only from the argument after it or after its "=".
TEST(CliOptions, UsageErrorsSayWhatIsWrong) {
    const struct {
        std::vector<std::string_view> args;
        std::string_view message;
    } cases[] = {
        {{}, "no FOLDER given"},
        {{""}, "the FOLDER name is empty"},
        {{"a", "b"}, "more than one FOLDER given"},
        {{"--", "-a", "-b"}, "more than one FOLDER given"},
        {{"--kind"}, "option --kind needs a value"},
        {{"site", "-j"}, "option -j needs a value"},
        {{"-kfoo", "site"}, "unknown kind 'foo' (use html or asp)"},
        {{"--kind=", "site"}, "unknown kind '' (use html or asp)"},
        {{"--quiet=yes", "site"}, "option --quiet takes no value"},
        {{"-qv", "site"}, "option -q takes no value"},
        {{"--no-size=1", "site"}, "option --no-size takes no value"},
        {{"--all-types=1", "site"}, "option --all-types takes no value"},
        {{"--frobnicate=1", "site"}, "unknown option --frobnicate=1"},
        {{"-x", "site"}, "unknown option -x"},
        {{"-l", "", "site"}, "the log file name is empty"},
        {{"-p", ""}, "the project file name is empty"},
        {{"--save-project="}, "the project file name is empty"},
        {{"--save-project", "x.blp", "site"},
         "--save-project writes the project set only; no FOLDER"},
        {{"--save-project", "x.blp", "-l", "r.log"}, "--save-project writes no log"},
        {{"--save-project", "x.blp", "--watch"}, "--save-project cannot be used with --watch"},
        {{"--settle", "100", "site"}, "--settle goes with --watch"},
        {{"-w", "--settle", "1.5", "site"},
         "--settle takes a number of milliseconds from 0 to 3600000, not '1.5'"},
        {{"-w", "--settle=-5", "site"},
         "--settle takes a number of milliseconds from 0 to 3600000, not '-5'"},
        {{"--jobs", "0", "site"}, "--jobs takes a whole number from 1 to 256, not '0'"},
        {{"--jobs=4294967297", "site"},
         "--jobs takes a whole number from 1 to 256, not '4294967297'"},
        {{"--date", "birth", "site"}, "unknown date 'birth' (use created or modified)"},
        {{"--all-types", "-t", "txt", "site"}, "--all-types and --types exclude each other"},
        {{"-t", "txt", "--all-types", "site"}, "--all-types and --types exclude each other"},
        {{"-t", ",,,", "site"}, "no file type in ',,,' (to list all files, give --all-types)"},
        {{"--exclude", "#c", "site"}, "--exclude '#c' holds no pattern"},
    };
    for (const auto& c : cases) {
        const auto options = parse(c.args);
        ASSERT_FALSE(options) << c.message;
        EXPECT_EQ(options.error(), c.message);
    }
}

TEST(CliOptions, HiddenAndExcludesAreRunRulesInTheOrderGiven) {
    EXPECT_EQ(parse({"site"})->run.rules, PublishingRules{});
    auto options = parse(
        {"--exclude", "*.bak", "--hidden", "--exclude=!keep.bak", "--exclude", "/b/", "site"});
    ASSERT_TRUE(options) << options.error();
    EXPECT_TRUE(options->run.rules.showHidden);
    EXPECT_EQ(options->run.rules.excludes, (std::vector<std::string>{"*.bak", "!keep.bak", "/b/"}));
    // The rules are run inputs: the page settings a project set would store stay as they were.
    EXPECT_EQ(options->page, PageSettings{});
    for (const char* none : {"", "#comment", "!", "/"})
        EXPECT_FALSE(parse({"--exclude", none, "site"})) << '"' << none << '"';
    EXPECT_FALSE(parse({"--hidden=yes", "site"}));
    EXPECT_FALSE(parse({"site", "--exclude"}));
}

// Off by default, but for going on past what cannot be read, which --fail-fast turns off.
TEST(CliOptions, PublishOptionsAreRunInputsOffByDefault) {
    const auto plain = parse({"site"});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->publish, PublishOptions{.pastUnreadable = true});
    const auto all =
        parse({"--date", "modified", "--parent-link", "--json", "--fail-fast", "site"});
    ASSERT_TRUE(all);
    EXPECT_EQ(all->publish, (PublishOptions{DateShown::Modified, true, true, false}));
    const auto inline_ = parse({"--date=created", "site"});
    ASSERT_TRUE(inline_);
    EXPECT_EQ(inline_->publish.date, DateShown::Created);
    // Never part of the page settings a project set stores.
    EXPECT_EQ(all->page, plain->page);
}

} // namespace
} // namespace brevlane
