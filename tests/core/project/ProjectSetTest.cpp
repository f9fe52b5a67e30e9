#include "core/project/ProjectSet.h"

#include "FakeFileSystem.h"
#include "RecordingPrompter.h"
#include "TempDir.h"
#include "core/platform/PosixFileSystem.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace brevlane {
namespace {

using testing::readFile;
using testing::RecordingPrompter;
using testing::TempDir;

using Messages = std::vector<std::string>;

class ProjectSetTest : public ::testing::Test {
protected:
    bool write(const PageSettings& settings, const std::string& main, WriteMode mode) {
        return WriteProjectSet(fs, prompter, settings, dir / main, mode);
    }
    bool read(const std::string& main) {
        return ReadProjectSet(fs, prompter, page, fileAdd, dir / main).has_value();
    }
    // A main file of the given lines joined by CR LF, with empty companions.
    void writeSet(const std::string& main, const std::vector<std::string>& lines) {
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i)
            text += (i ? "\r\n" : "") + lines[i];
        dir.writeFile(main, text);
        dir.writeFile(projectPaths(main).start, "");
        dir.writeFile(projectPaths(main).end, "");
    }

    TempDir dir;
    PosixFileSystem fs;
    RecordingPrompter prompter;
    PageSettings page;
    std::string fileAdd = "typed";
};

const std::vector<std::string> fullLines{"Brevlane Save File",
                                         "FileSizeCheck = 1",
                                         "DateCreatedCheck = 0",
                                         "TR = a",
                                         "TD = b",
                                         "TD = c",
                                         "TD = d",
                                         "TR = split",
                                         "TR = f",
                                         "TD = g",
                                         "TD = h",
                                         "TD = i",
                                         "ListFilesTypes",
                                         "htm, pdf"};

TEST_F(ProjectSetTest, CompanionNamesStayBesideTheMainFile) {
    const struct {
        const char* main;
        const char* start;
        const char* end;
    } cases[] = {
        {"/p/site.blp", "/p/site_START", "/p/site_END"},
        {"/p/SITE.Blp", "/p/SITE_START", "/p/SITE_END"},
        {"ab.blp", "ab_START", "ab_END"},
        {"d/x.blp", "d/x_START", "d/x_END"},
        {"d/.blp", "d/_START", "d/_END"},
        // Without the extension nothing is cut: no companion outside the folder, no two sets
        // sharing one (siteA and siteB).
        {"x", "x_START", "x_END"},
        {"/tmp/p/ab", "/tmp/p/ab_START", "/tmp/p/ab_END"},
        {"dir.x/abc", "dir.x/abc_START", "dir.x/abc_END"},
        {"/p/siteA", "/p/siteA_START", "/p/siteA_END"},
        {"/p/project", "/p/project_START", "/p/project_END"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(projectPaths(c.main).start, c.start) << c.main;
        EXPECT_EQ(projectPaths(c.main).end, c.end) << c.main;
    }
}

TEST_F(ProjectSetTest, ASetSavedUnderTheFourCharacterRuleStillOpensAndSaves) {
    writeSet("site.blp", fullLines); // then moved to a name of the old rule's time
    std::filesystem::rename(dir / "site.blp", dir / "site.prj");
    dir.writeFile("site_START", "old start");
    dir.writeFile("site_END", "old end");
    ASSERT_TRUE(read("site.prj"));
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(page.htmlStart, "old start");
    EXPECT_EQ(page.htmlEnd, "old end");

    page.htmlStart = "new start";
    ASSERT_TRUE(write(page, "site.prj", WriteMode::Save));
    EXPECT_EQ(readFile(dir / "site_START"), "new start");
    EXPECT_FALSE(std::filesystem::exists(dir / "site.prj_START"));

    // Companions of the new rule win over old ones; an old name that would reach outside the
    // main file's name ("abc" less four characters) is never used.
    dir.writeFile("site.prj_START", "newer start");
    ASSERT_TRUE(read("site.prj"));
    EXPECT_EQ(page.htmlStart, "newer start");
    dir.makeFolder("dir.x");
    dir.writeFile("dir.x/abc", "Brevlane Save File");
    dir.writeFile("dir.x_START", "not ours");
    EXPECT_EQ(existingProjectPaths(fs, dir / "dir.x/abc").start, dir / "dir.x/abc_START");
}

TEST_F(ProjectSetTest, MainFileOfTheWorkedExample) {
    PageSettings settings;
    settings.cDateFileCreated = false;
    settings.FileList = {"htm", "pdf"};
    const std::string cell = " Class=\"info\"";
    EXPECT_EQ(projectMainText(settings),
              "Brevlane Save File\r\nFileSizeCheck = 1\r\nDateCreatedCheck = 0\r\nTR = " +
                  settings.FolderRow + "\r\nTD = " + cell + "\r\nTD = " + cell + "\r\nTD = " +
                  cell + "\r\nTR = \r\nTR = " + settings.FileRow + "\r\nTD = " + cell +
                  "\r\nTD = " + cell + "\r\nTD = " + cell + "\r\nListFilesTypes\r\nhtm, pdf");
    PageSettings empty;
    clearPageSettings(empty);
    EXPECT_EQ(projectMainText(empty),
              "Brevlane Save File\r\nFileSizeCheck = 0\r\nDateCreatedCheck = 0\r\n"
              "TR = \r\nTD = \r\nTD = \r\nTD = \r\nTR = \r\nTR = \r\nTD = \r\n"
              "TD = \r\nTD = \r\nListFilesTypes\r\nblank to list all files");
}

TEST_F(ProjectSetTest, WriteThenReadGivesEveryFieldBack) {
    PageSettings settings;
    settings.cFileSize = false;
    settings.htmlStart = "<HTML>\r\n<BODY>\r\n";
    settings.htmlEnd = "</BODY>\r\n</HTML>";
    settings.FolderRow = "F";
    settings.td1 = "1";
    settings.td2 = "";
    settings.td3 = "  3 ";
    settings.splitText = "<tr><td>--</td></tr>";
    settings.FileRow = "R";
    settings.td4 = "4";
    settings.td5 = "5";
    settings.td6 = "6";
    settings.FileList = {"txt", "TXT", "txt", "Pdf", "", "tar gz"};
    ASSERT_TRUE(write(settings, "site.blp", WriteMode::SaveAs));
    EXPECT_EQ(readFile(dir / "site_START"), settings.htmlStart);
    EXPECT_EQ(readFile(dir / "site_END"), settings.htmlEnd);
    ASSERT_TRUE(read("site.blp"));
    // An empty entry has no text of its own in the line, so it cannot come back.
    settings.FileList = {"txt", "TXT", "txt", "Pdf", "tar gz"};
    EXPECT_EQ(page, settings);
    EXPECT_EQ(fileAdd, "");
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ProjectSetTest, EmptyListAndTemplatesRoundTrip) {
    PageSettings settings;
    clearPageSettings(settings);
    ASSERT_TRUE(write(settings, "empty.blp", WriteMode::SaveAs));
    EXPECT_EQ(std::filesystem::file_size(dir / "empty_START"), 0u);
    ASSERT_TRUE(read("empty.blp"));
    EXPECT_EQ(page, settings);
    EXPECT_EQ(fileAdd, "blank to list all files");
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ProjectSetTest, ReadingGoesByLineNumberOnly) {
    const struct {
        const char* what;
        std::vector<std::string> lines;
        bool ok;
        Messages messages;
        std::vector<std::string> list;
        std::string td6;
    } cases[] = {
        {"14 lines", fullLines, true, {}, {"htm", "pdf"}, "i"},
        {"other header",
         [] {
             auto l = fullLines;
             l[0] = "anything";
             return l;
         }(),
         true,
         {},
         {"htm", "pdf"},
         "i"},
        {"15 lines",
         [] {
             auto l = fullLines;
             l.push_back("ignored");
             return l;
         }(),
         true,
         {},
         {"htm", "pdf"},
         "i"},
        {"12 lines", {fullLines.begin(), fullLines.begin() + 12}, true, {}, {}, "i"},
        {"13 lines",
         {fullLines.begin(), fullLines.begin() + 13},
         false,
         {"Error opening file."},
         {},
         ""},
        {"11 lines",
         {fullLines.begin(), fullLines.begin() + 11},
         false,
         {"Error opening file."},
         {},
         ""},
        {"short line",
         [] {
             auto l = fullLines;
             l[6] = "TD =";
             return l;
         }(),
         false,
         {"Error opening file."},
         {},
         ""},
        {"five characters",
         [] {
             auto l = fullLines;
             l[11] = "TD = ";
             return l;
         }(),
         true,
         {},
         {"htm", "pdf"},
         ""},
        {"entry with a comma",
         [] {
             auto l = fullLines;
             l[13] = "a,b, c,,d.e";
             return l;
         }(),
         true,
         {},
         {"a", "b", "c", "de"},
         "i"},
    };
    for (const auto& c : cases) {
        writeSet("p.blp", c.lines);
        page = PageSettings{};
        prompter.shown.clear();
        EXPECT_EQ(read("p.blp"), c.ok) << c.what;
        EXPECT_EQ(prompter.shown, c.messages) << c.what;
        if (!c.ok) {
            // A set that fails to read changes nothing (FailedReadsChangeNothing).
            EXPECT_EQ(page, PageSettings{}) << c.what;
            continue;
        }
        EXPECT_EQ(page.FileList, c.list) << c.what;
        EXPECT_EQ(page.td6, c.td6) << c.what;
        EXPECT_EQ(page.FolderRow, "a") << c.what;
        EXPECT_TRUE(page.cFileSize) << c.what;
    }
}

TEST_F(ProjectSetTest, FailedReadsChangeNothing) {
    // Settings and an Add box as a user leaves them after editing, unlike any set below.
    PageSettings edited;
    edited.htmlStart = "edited start";
    edited.htmlEnd = "edited end";
    edited.cFileSize = false;
    edited.td2 = "edited";
    edited.FileList = {"kept"};
    const std::string typed = "half typed";
    const auto cut = [](std::size_t lines) {
        return std::vector<std::string>(fullLines.begin(), fullLines.begin() + lines);
    };
    const struct {
        const char* what;
        std::vector<std::string> lines;
        bool endCompanionIsAFifo;
    } cases[] = {
        {"main file cut short before its list", cut(13), false},
        {"main file cut short in the attributes", cut(8), false},
        {"attribute line shorter than its key",
         [] {
             auto l = fullLines;
             l[9] = "TR";
             return l;
         }(),
         false},
        {"end companion that is no regular file", fullLines, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeSet("p.blp", c.lines);
        dir.writeFile("p_START", "a start that must not arrive");
        if (c.endCompanionIsAFifo) {
            std::filesystem::remove(dir / "p_END");
            ASSERT_EQ(::mkfifo((dir / "p_END").c_str(), 0644), 0);
        }
        page = edited;
        fileAdd = typed;
        prompter.shown.clear();
        EXPECT_FALSE(read("p.blp"));
        EXPECT_EQ(prompter.shown, Messages{"Error opening file."});
        EXPECT_EQ(page, edited);
        EXPECT_EQ(fileAdd, typed);
        std::filesystem::remove(dir / "p_END");
    }
}

TEST_F(ProjectSetTest, CheckStateIsTheLastCharacter) {
    const struct {
        const char* line;
        bool checked;
    } cases[] = {{"FileSizeCheck = 1", true},
                 {"FileSizeCheck = 0", false},
                 {"FileSizeCheck = 2", false},
                 {"FileSizeCheck = 1 ", false},
                 {"1", true},
                 {"", false}};
    for (const auto& c : cases) {
        auto lines = fullLines;
        lines[1] = c.line;
        lines[2] = c.line;
        writeSet("p.blp", lines);
        ASSERT_TRUE(read("p.blp")) << c.line;
        EXPECT_EQ(page.cFileSize, c.checked) << c.line;
        EXPECT_EQ(page.cDateFileCreated, c.checked) << c.line;
    }
}

TEST_F(ProjectSetTest, LoneLineEndsReadLikeCrLf) {
    for (const char* end : {"\n", "\r"}) {
        std::string text;
        for (const auto& line : fullLines)
            text += line + end;
        dir.writeFile("p.blp", text);
        page = PageSettings{};
        ASSERT_TRUE(read("p.blp")) << int(end[0]);
        EXPECT_EQ(page.td6, "i");
        EXPECT_EQ(page.FileList, (std::vector<std::string>{"htm", "pdf"}));
    }
}

TEST_F(ProjectSetTest, MissingFilesOnRead) {
    const PageSettings before;
    EXPECT_TRUE(read("missing.blp"));
    EXPECT_EQ(prompter.shown, Messages{"SAVE files do not exist."});
    EXPECT_EQ(page, before);

    writeSet("p.blp", fullLines);
    dir.writeFile("p_START", "start");
    dir.writeFile("p_END", "end");
    std::filesystem::remove(dir / "p_START");
    prompter.shown.clear();
    EXPECT_TRUE(read("p.blp"));
    EXPECT_EQ(prompter.shown, Messages{"Start file does not exits."});
    EXPECT_EQ(page.htmlStart, "");
    EXPECT_EQ(page.htmlEnd, "end");

    std::filesystem::remove(dir / "p_END");
    dir.writeFile("p_START", "start");
    prompter.shown.clear();
    EXPECT_TRUE(read("p.blp"));
    EXPECT_EQ(prompter.shown, Messages{"End file does not exits."});
    EXPECT_EQ(page.htmlStart, "start");
    EXPECT_EQ(page.htmlEnd, "");
}

TEST_F(ProjectSetTest, SaveNeedsTheWholeSetAndStopsAtTheFirstMissingFile) {
    PageSettings settings;
    settings.htmlStart = "new start";
    settings.htmlEnd = "new end";
    EXPECT_FALSE(write(settings, "none.blp", WriteMode::Save));
    EXPECT_EQ(prompter.shown, Messages{"Error saving file."});
    EXPECT_FALSE(std::filesystem::exists(dir / "none.blp"));

    // Every file is checked before any is written, so the old set stays whole.
    dir.writeFile("p.blp", "old");
    dir.writeFile("p_START", "old start");
    prompter.shown.clear();
    EXPECT_FALSE(write(settings, "p.blp", WriteMode::Save));
    EXPECT_EQ(prompter.shown, (Messages{"End file does not exits.", "Error saving file."}));
    EXPECT_EQ(readFile(dir / "p.blp"), "old");
    EXPECT_EQ(readFile(dir / "p_START"), "old start");
    EXPECT_FALSE(std::filesystem::exists(dir / "p_END"));

    std::filesystem::remove(dir / "p_START");
    prompter.shown.clear();
    EXPECT_FALSE(write(settings, "p.blp", WriteMode::Save));
    EXPECT_EQ(prompter.shown, (Messages{"Start file does not exits.", "Error saving file."}));
    EXPECT_EQ(readFile(dir / "p.blp"), "old");
}

TEST_F(ProjectSetTest, AReadOnlyCompanionLeavesTheWholeSetAsItWas) {
    for (const char* readOnly : {"p_START", "p_END"}) {
        for (const char* file : {"p.blp", "p_START", "p_END"}) {
            ::chmod((dir / file).c_str(), 0644);
            dir.writeFile(file, "old");
        }
        ::chmod((dir / readOnly).c_str(), 0444);
        for (const WriteMode mode : {WriteMode::Save, WriteMode::SaveAs}) {
            prompter.shown.clear();
            EXPECT_FALSE(write(PageSettings{}, "p.blp", mode)) << readOnly;
            EXPECT_EQ(prompter.shown, Messages{"Error saving file."}) << readOnly;
            for (const char* file : {"p.blp", "p_START", "p_END"})
                EXPECT_EQ(readFile(dir / file), "old") << readOnly << " " << file;
            // No temporary file is left beside the set.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
        }
    }
}

TEST_F(ProjectSetTest, SaveAsReplacesAnExistingSetAndWorksWithoutExtension) {
    for (const char* file : {"p.blp", "p_START", "p_END"})
        dir.writeFile(file, "old");
    PageSettings settings;
    ASSERT_TRUE(write(settings, "p.blp", WriteMode::SaveAs));
    EXPECT_EQ(readFile(dir / "p.blp"), projectMainText(settings));
    EXPECT_EQ(readFile(dir / "p_START"), settings.htmlStart);
    EXPECT_EQ(readFile(dir / "p_END"), settings.htmlEnd);

    ASSERT_TRUE(write(settings, "myproject", WriteMode::SaveAs));
    EXPECT_TRUE(std::filesystem::exists(dir / "myproject_START"));
    EXPECT_TRUE(std::filesystem::exists(dir / "myproject_END"));
    EXPECT_TRUE(read("myproject"));
    EXPECT_EQ(page, settings);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ProjectSetTest, ReadOnlyMainFileChangesNothing) {
    for (const char* file : {"p.blp", "p_START", "p_END"})
        dir.writeFile(file, "old");
    ::chmod((dir / "p.blp").c_str(), 0444);
    for (const WriteMode mode : {WriteMode::Save, WriteMode::SaveAs}) {
        prompter.shown.clear();
        EXPECT_FALSE(write(PageSettings{}, "p.blp", mode));
        EXPECT_EQ(prompter.shown, Messages{"Error saving file."});
        for (const char* file : {"p.blp", "p_START", "p_END"})
            EXPECT_EQ(readFile(dir / file), "old");
    }
}

TEST(ProjectSetRead, MainFileThatCannotBeReadKeepsTheSettings) {
    testing::FakeFileSystem fs;
    fs.addFolder("/p");
    fs.addFile("/p/x.blp", 10);
    fs.node("/p/x.blp").denied = true;
    RecordingPrompter prompter;
    PageSettings page;
    const PageSettings before = page;
    std::string fileAdd;
    EXPECT_FALSE(ReadProjectSet(fs, prompter, page, fileAdd, "/p/x.blp"));
    EXPECT_EQ(prompter.shown, Messages{"Error opening file."});
    EXPECT_EQ(page, before);
}

} // namespace
} // namespace brevlane
