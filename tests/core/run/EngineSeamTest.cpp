/*
 * Runs the whole engine twice, on a real folder and on an in-memory copy, and requires
 * byte-identical pages. The fixture builds the disk tree, mirror() copies it into a
 * FakeFileSystem, and runOn() performs a run with the same clock on whichever file system it is
 * handed. The copy has to be made before the first run, since pages written to disk would
 * otherwise be copied along and could hide pages the in-memory run failed to write. The test
 * repeats for eight combinations of listing kind, options and project set.
 */
#include "FakeFileSystem.h"
#include "FixedClock.h"
#include "RecordingPrompter.h"
#include "RecordingRunView.h"
#include "TempDir.h"
#include "core/platform/LocalDateTime.h"
#include "core/platform/PosixFileSystem.h"
#include "core/project/ProjectSet.h"
#include "core/run/Run.h"

#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace brevlane {
namespace {

using testing::FakeFileSystem;
using testing::FixedClock;
using testing::RecordingRunView;
using testing::TempDir;

// Set by the build; it must end in a slash, because the file name is appended directly.
const std::string templates = BREVLANE_TEMPLATES_DIR;

// The whole engine on a tree held in memory, against the same tree on disk: the engine reads
// entries and hands pages to what it is given, so both must end with the same bytes.
struct Setting {
    // Becomes part of the test's name, so it must be unique and use only letters, digits and
    // underscores.
    const char* name;
    bool scripts = false;
    PublishOptions publish{};
    bool modern = false;
};

class EngineSeamTest : public ::testing::TestWithParam<Setting> {
protected:
    EngineSeamTest() {
        // The tree covers an empty folder, a folder holding only a folder, names with a space,
        // markup characters and Latin-1 bytes, dot entries, and an ignore file with *.md in docs.
        dir.makeFolder("docs/guides/deep");
        dir.makeFolder("docs/empty");
        dir.makeFolder("only/x");
        dir.makeFolder(".git");
        dir.writeFile("top.txt", "top");
        dir.writeFile("a b&<c>.txt", std::string(1234, 'a'));
        dir.writeFile("docs/manual.pdf", std::string(40000, 'm'));
        dir.writeFile("docs/guides/start.md", "start");
        dir.writeFile("docs/guides/deep/x.bin", std::string(99, 'x'));
        dir.writeFile("only/x/\xe9t\xe9.txt", "latin-1 name");
        dir.writeFile(".env", "secret");
        dir.writeFile(".git/config", "secret");
        dir.writeFile("docs/.brevlaneignore", "*.md\n");
    }

    // Copies the disk tree, names, sizes, dates and bytes, into `memory`.
    void mirror(PosixFileSystem& disk, FakeFileSystem& memory, const std::string& folder) {
        // `folder` must end in a slash, as names are appended to it. A failed ASSERT returns from
        // this call only, so the test checks HasFailure() afterwards.
        auto entries = disk.readFolder(folder);
        ASSERT_TRUE(entries) << folder;
        for (const Entry& entry : *entries) {
            const std::string path = folder + entry.name;
            if (entry.kind == EntryKind::Folder) {
                memory.addFolder(path, entry.created);
                memory.node(path).modified = entry.modified;
                mirror(disk, memory, path + "/");
            } else {
                memory.addFile(path, entry.size, entry.created);
                memory.node(path).modified = entry.modified;
                auto content = disk.readFile(path);
                ASSERT_TRUE(content) << path;
                // The bytes matter besides the size: without them the ignore file in the copy
                // would hold no rule.
                memory.node(path).content = *content;
            }
        }
    }

    RunOutcome runOn(FileSystem& files, const PageSettings& page, const RunSettings& run,
                     const Setting& setting) {
        std::vector<std::string> events;
        RecordingRunView view(events);
        // Qualified because inside a fixture plain `Run` finds googletest's own private member
        // Test::Run.
        return brevlane::Run(files, clock, page, run, 3, setting.publish).execute(view);
    }

    TempDir dir;
    // Both runs date their own pages by this clock, to the second.
    const FixedClock clock{toLocal(std::time(nullptr))};
};

TEST_P(EngineSeamTest, AnInMemoryTreeGetsTheSamePagesAsTheDisk) {
    const Setting& setting = GetParam();
    PosixFileSystem disk;
    PageSettings page;
    // Sizes and dates are switched on so that a difference in the entries' data can reach the page
    // bytes.
    page.cFileSize = true;
    page.cDateFileCreated = true;
    if (setting.modern) {
        testing::RecordingPrompter prompter;
        std::string fileAdd;
        ASSERT_TRUE(ReadProjectSet(disk, prompter, page, fileAdd, templates + "modern.blp"));
    }
    RunSettings run;
    run.Address = dir.path();
    if (setting.scripts) run.CodeSelect = ListingKind::asp();
    const std::string root = dir.path().substr(0, dir.path().size() - 1);

    FakeFileSystem memory;
    memory.addFolder(root);
    mirror(disk, memory, dir.path());
    ASSERT_FALSE(HasFailure());

    ASSERT_EQ(runOn(disk, page, run, setting), RunOutcome::Done);
    ASSERT_EQ(runOn(memory, page, run, setting), RunOutcome::Done);

    const std::string leaf = "index." + run.CodeSelect.text();
    // Folders with no files of their own are expected to get a page too; .git is absent because it
    // gets none.
    const std::vector<std::string> paged = {"", "docs/", "docs/guides/", "docs/guides/deep/",
                                            "docs/empty/", "only/", "only/x/"};
    for (const std::string& folder : paged) {
        std::vector<std::string> files = {leaf};
        if (setting.publish.json) files.push_back("index.json");
        for (const std::string& file : files) {
            const std::string path = dir / (folder + file);
            ASSERT_TRUE(memory.has(path)) << path;
            EXPECT_EQ(memory.content(path), testing::readFile(path)) << path;
        }
    }
    // The pages hold the tree, and leave out what the rules hide.
    const std::string docs = memory.content(dir / ("docs/" + leaf));
    // The ignore file in docs has *.md, so start.md must be missing while manual.pdf shows; this
    // check applies to the settings without scripts.
    if (!setting.scripts) {
        EXPECT_NE(docs.find("manual.pdf"), std::string::npos);
        EXPECT_EQ(docs.find("start.md"), std::string::npos);
    }
    // Nothing is written where the rules leave a folder out.
    EXPECT_FALSE(memory.has(dir / (".git/" + leaf)));
    EXPECT_FALSE(std::filesystem::exists(dir / (".git/" + leaf)));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, EngineSeamTest,
    ::testing::Values(Setting{"html"}, Setting{"asp", true},
                      Setting{"json", false, PublishOptions{.json = true}},
                      Setting{"aspJson", true, PublishOptions{.json = true}},
                      Setting{"parentLink", false, PublishOptions{.parentLink = true}},
                      Setting{"dateModified", false, PublishOptions{.date = DateShown::Modified}},
                      Setting{"modern", false, {}, true},
                      Setting{"modernJsonModified", false,
                              PublishOptions{.date = DateShown::Modified, .json = true}, true}),
    [](const ::testing::TestParamInfo<Setting>& param) { return std::string(param.param.name); });

} // namespace
} // namespace brevlane
