/*
 * Runs the whole driver over small sites in which a .brevlaneignore exists but is no regular file.
 * Where the walk reaches it, the run must end as Refused, name the file in its events and leave no
 * page behind. Where a rule higher up leaves its folder out, the run must finish as if it were not
 * there.
 */
#include "FixedClock.h"
#include "RecordingRunView.h"
#include "TempDir.h"
#include "core/platform/PosixFileSystem.h"
#include "core/run/Run.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace brevlane {
namespace {

namespace fs = std::filesystem;
using testing::FixedClock;
using testing::RecordingRunView;
using testing::RecordingTimer;
using testing::TempDir;

// An ignore file that cannot be read, deep in the tree: listing its folder without it could
// publish what it keeps private, so the run writes nothing at all.
struct Unreadable {
    const char* name;
    // Puts the unreadable entry at the path it is given; the folder above must exist and the name
    // must still be free.
    std::function<void(const std::string& path)> make;
};

// None of the three depends on file permissions, so the cases hold for a privileged user too.
// Opening a FIFO to read normally blocks until a writer comes, so a plain open could hang here.
const Unreadable unreadables[] = {
    {"Folder", [](const std::string& path) { fs::create_directory(path); }},
    {"Link", [](const std::string& path) { fs::create_symlink("/etc/hostname", path); }},
    {"Fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
};

class IgnoreFileFailureTest
    : public ::testing::TestWithParam<std::tuple<Unreadable, bool, ListingKind>> {};

TEST_P(IgnoreFileFailureTest, TheRunIsRefusedNamingTheFileBeforeAnyPage) {
    const auto& [unreadable, sizes, kind] = GetParam();
    TempDir site;
    site.makeFolder("a/b/c");
    site.writeFile("top.txt", "t");
    // A readable ignore file one level up, so the refusal has to come from the one in b and not
    // from the first one met.
    site.writeFile("a/.brevlaneignore", "*.log\n");
    unreadable.make(site / "a/b/.brevlaneignore");

    std::vector<std::string> events;
    RecordingRunView view(events, site.path());
    RecordingTimer timer(events);
    PosixFileSystem fileSystem;
    const FixedClock clock{LocalDateTime{2026, 12, 1, 10, 0, 0}};
    PageSettings page;
    page.cFileSize = sizes;
    RunSettings run;
    run.CodeSelect = kind;
    RunReport report;
    RunDriver driver({fileSystem, clock, view, view, timer, page, run, report});
    driver.setOptions({.jobs = 3});
    EXPECT_EQ(driver.CreateFiles(), RunOutcome::Refused);

    // The text stops at the colon because the reason after it may differ between a folder, a link
    // and a FIFO.
    const std::string refusal =
        "refused cannot read the ignore file " + site.path() + "a/b/.brevlaneignore: ";
    EXPECT_TRUE(std::ranges::any_of(events, [&](const std::string& event) {
        return event.starts_with(refusal);
    })) << ::testing::PrintToString(events);
    // Comparing the stem catches a page whatever its extension, since the listing kind varies with
    // the parameter.
    for (const auto& item : fs::recursive_directory_iterator(site.path()))
        EXPECT_NE(item.path().stem(), "index") << item.path();
}

INSTANTIATE_TEST_SUITE_P(Kinds, IgnoreFileFailureTest,
                         ::testing::Combine(::testing::ValuesIn(unreadables), ::testing::Bool(),
                                            ::testing::Values(ListingKind::html(),
                                                              ListingKind::asp())),
                         [](const auto& tested) {
                             // GoogleTest needs each name to be unique, so all three parameters go
                             // into it, as in "Fifo_Sizes_Html"; 3 entries by 2 by 2 make 12
                             // tests.
                             return std::string(std::get<0>(tested.param).name) +
                                    (std::get<1>(tested.param) ? "_Sizes" : "_NoSizes") +
                                    (std::get<2>(tested.param).isStatic() ? "_Html" : "_Asp");
                         });

// Inside a folder the rules leave out, an ignore file is never read: it cannot stop a run.
TEST(IgnoreFileFailure, OneInsideAnExcludedFolderIsNeverRead) {
    TempDir site;
    site.makeFolder("private");
    site.writeFile(".brevlaneignore", "private/\n");
    fs::create_directory(site / "private/.brevlaneignore");
    std::vector<std::string> events;
    RecordingRunView view(events, site.path());
    RecordingTimer timer(events);
    PosixFileSystem fileSystem;
    const FixedClock clock{LocalDateTime{2026, 12, 1, 10, 0, 0}};
    PageSettings page;
    RunSettings run;
    RunReport report;
    RunDriver driver({fileSystem, clock, view, view, timer, page, run, report});
    EXPECT_EQ(driver.CreateFiles(), RunOutcome::Done) << ::testing::PrintToString(events);
    EXPECT_TRUE(fs::exists(site / "index.html"));
    EXPECT_FALSE(fs::exists(site / "private/index.html"));
}

} // namespace
} // namespace brevlane
