#include "core/project/ProjectCommands.h"

#include "RecordingPrompter.h"
#include "TempDir.h"
#include "core/platform/PosixFileSystem.h"
#include "core/project/ProjectSet.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace brevlane {
namespace {

using testing::readFile;
using testing::RecordingPrompter;
using testing::TempDir;
using Messages = std::vector<std::string>;

class ProjectCommandsTest : public ::testing::Test {
protected:
    void choose(std::optional<std::string> relative) {
        prompter.choices.push_back(relative ? std::optional(dir / *relative) : std::nullopt);
    }

    TempDir dir;
    PosixFileSystem fs;
    RecordingPrompter prompter;
    PageSettings page;
    std::string fileAdd = "blank to list all files";
    ProjectCommands commands{fs, prompter, page, fileAdd};
};

TEST_F(ProjectCommandsTest, SaveBeforeAnyOpenIsSaveAs) {
    choose("a.blp");
    commands.FileSave();
    EXPECT_EQ(prompter.shown, Messages{"save dialog"});
    EXPECT_EQ(prompter.requests.at(0).filter, "(*.blp)|*.blp");
    EXPECT_EQ(prompter.requests.at(0).filterIndex, 1);
    EXPECT_EQ(prompter.requests.at(0).fileName, "");
    EXPECT_EQ(commands.G_sSave(), dir / "a.blp");
    EXPECT_EQ(commands.dialogFileName(), dir / "a.blp");
    EXPECT_EQ(readFile(dir / "a.blp"), projectMainText(page));
}

TEST_F(ProjectCommandsTest, CancelledDialogsChangeNothing) {
    page.td1 = "edited";
    const PageSettings edited = page;
    commands.FileOpen();
    commands.FileSaveAs();
    commands.FileSave();
    EXPECT_EQ(prompter.shown, (Messages{"open dialog", "save dialog", "save dialog"}));
    EXPECT_EQ(page, edited);
    EXPECT_EQ(commands.G_sSave(), "");
    EXPECT_EQ(commands.dialogFileName(), "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(ProjectCommandsTest, OpenOfAMissingNameThenSaveThenSaveAs) {
    choose("typed.blp");
    commands.FileOpen();
    EXPECT_EQ(prompter.shown, (Messages{"open dialog", "SAVE files do not exist."}));
    EXPECT_EQ(commands.G_sSave(), dir / "typed.blp");
    EXPECT_EQ(page, PageSettings{});

    prompter.shown.clear();
    commands.FileSave();
    EXPECT_EQ(prompter.shown, Messages{"Error saving file."});
    EXPECT_FALSE(std::filesystem::exists(dir / "typed.blp"));

    prompter.shown.clear();
    choose("typed.blp");
    commands.FileSaveAs();
    EXPECT_EQ(prompter.shown, Messages{"save dialog"});
    EXPECT_EQ(prompter.requests.back().fileName, dir / "typed.blp"); // pre-filled
    EXPECT_TRUE(std::filesystem::exists(dir / "typed_START"));
}

TEST_F(ProjectCommandsTest, NewAsksFirstAndCancelKeepsEverything) {
    const PageSettings before = page;
    commands.FileNew();
    EXPECT_EQ(prompter.shown, Messages{"question Clear all text fields?"});
    EXPECT_EQ(page, before);
}

TEST_F(ProjectCommandsTest, NewThenSaveWritesTheEmptiedSettingsOverTheLastSet) {
    choose("site.blp");
    commands.FileSaveAs();
    fileAdd = "half typed";
    prompter.answers.push_back(true);
    commands.FileNew();
    EXPECT_FALSE(page.cFileSize);
    EXPECT_EQ(page.htmlStart, "");
    EXPECT_EQ(fileAdd, "half typed");
    EXPECT_EQ(commands.G_sSave(), dir / "site.blp");
    commands.FileSave();
    EXPECT_EQ(
        readFile(dir / "site.blp"),
        "Brevlane Save File\r\nFileSizeCheck = 0\r\nDateCreatedCheck = 0\r\nTR = \r\nTD = \r\n"
        "TD = \r\nTD = \r\nTR = \r\nTR = \r\nTD = \r\nTD = \r\nTD = \r\nListFilesTypes\r\n"
        "blank to list all files");
    EXPECT_EQ(std::filesystem::file_size(dir / "site_START"), 0u);
    EXPECT_EQ(std::filesystem::file_size(dir / "site_END"), 0u);
}

TEST_F(ProjectCommandsTest, FailedOpenKeepsTheProjectPathButTakesTheDialogName) {
    choose("good.blp");
    commands.FileSaveAs();
    dir.writeFile("bad.blp", "only one line");
    choose("bad.blp");
    commands.FileOpen();
    EXPECT_EQ(prompter.shown.back(), "Error opening file.");
    EXPECT_EQ(commands.G_sSave(), dir / "good.blp");
    EXPECT_EQ(commands.dialogFileName(), dir / "bad.blp");
}

TEST_F(ProjectCommandsTest, SaveAfterAFailedOpenWritesTheSetOpenedBeforeAndLeavesTheCutOneAlone) {
    choose("good.blp");
    commands.FileSaveAs();
    const std::string cut = "Brevlane Save File\r\nFileSizeCheck = 1\r\nDateCreatedCheck = 1";
    dir.writeFile("cut.blp", cut);
    dir.writeFile("cut_START", "the cut set's start");
    dir.writeFile("cut_END", "the cut set's end");
    page.htmlStart = "edited";
    choose("cut.blp");
    commands.FileOpen();
    EXPECT_EQ(prompter.shown.back(), "Error opening file.");
    EXPECT_EQ(page.htmlStart, "edited");
    EXPECT_EQ(commands.savePath(), dir / "good.blp");

    prompter.shown.clear();
    commands.FileSave();
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(readFile(dir / "good_START"), "edited");
    EXPECT_EQ(readFile(dir / "cut.blp"), cut);
    EXPECT_EQ(readFile(dir / "cut_START"), "the cut set's start");
    EXPECT_EQ(readFile(dir / "cut_END"), "the cut set's end");
}

TEST_F(ProjectCommandsTest, FailedSaveAsKeepsTheProjectPathAndSaveThenUsesTheNewName) {
    choose("good.blp");
    commands.FileSaveAs();
    choose("no/such/folder/x.blp");
    commands.FileSaveAs();
    EXPECT_EQ(prompter.shown.back(), "Error saving file.");
    EXPECT_EQ(commands.G_sSave(), dir / "good.blp");
    prompter.shown.clear();
    commands.FileSave(); // mode Save, to the name chosen last
    EXPECT_EQ(prompter.shown, Messages{"Error saving file."});
}

TEST_F(ProjectCommandsTest, OpenReplacesTheSettings) {
    PageSettings other;
    other.td4 = "opened";
    other.FileList = {"jpg"};
    RecordingPrompter quiet;
    ASSERT_TRUE(WriteProjectSet(fs, quiet, other, dir / "o.blp", WriteMode::SaveAs));
    choose("o.blp");
    commands.FileOpen();
    EXPECT_EQ(page, other);
    EXPECT_EQ(commands.G_sSave(), dir / "o.blp");
    EXPECT_EQ(fileAdd, "");
}

} // namespace
} // namespace brevlane
