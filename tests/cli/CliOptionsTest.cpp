#include "CliOptions.h"

#include <gtest/gtest.h>

namespace brevlane {
namespace {

std::expected<CliOptions, std::string> parse(std::vector<std::string_view> args) {
    return parseCliOptions(args);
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
    auto options =
        parse({"-k", "asp", "--name=start", "--no-size", "--no-date", "-t", ".txt, PDF,,tar.gz",
               "--types", "blank to list all files,htm", "-l", "run.log", "-q", "--", "-site"});
    ASSERT_TRUE(options) << options.error();
    EXPECT_EQ(options->folder, "-site");
    EXPECT_EQ(options->run.CodeSelect, ListingKind::asp());
    EXPECT_EQ(options->run.FileName, "start");
    EXPECT_FALSE(options->page.cFileSize);
    EXPECT_FALSE(options->page.cDateFileCreated);
    EXPECT_EQ(options->page.FileList, (std::vector<std::string>{"txt", "PDF", "targz", "htm"}));
    EXPECT_EQ(options->logFile, "run.log");
    EXPECT_TRUE(options->quiet);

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
    };
    for (const auto& args : cases)
        EXPECT_FALSE(parse(args)) << args.size();
}

} // namespace
} // namespace brevlane
