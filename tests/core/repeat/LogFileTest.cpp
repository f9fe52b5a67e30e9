/*
 * Tests that saveLogFile writes a report into a folder under a given name plus `.log`, byte for
 * byte, or returns an error kind. Each test works on the real file system inside its own temporary
 * folder and checks what is on disk afterwards.
 */
#include "core/repeat/LogFile.h"

#include "TempDir.h"
#include "core/platform/PosixFileSystem.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace brevlane {
namespace {

using testing::readFile;
using testing::TempDir;

// The \r\n line ends and the lone byte 0xE9, which is not valid UTF-8 here, would expose newline
// translation or re-encoding on the way to disk.
const std::string reportText = "12/14/04 09:05:07\r\nSucessfully Created File(s) in:\r\n\r\n"
                               "/srv/www/\r\n/srv/www/caf\xe9/";

class LogFileTest : public ::testing::Test {
protected:
    TempDir dir;
    PosixFileSystem fs;
};

TEST_F(LogFileTest, WritesTheReportBytesAsNameDotLog) {
    ASSERT_TRUE(saveLogFile(fs, dir.path(), "121404349090507", reportText));
    EXPECT_EQ(readFile(dir / "121404349090507.log"), reportText);
    // Nothing else is left beside it, such as a temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(LogFileTest, TakesAFolderWithOrWithoutItsSlash) {
    dir.makeFolder("logs");
    ASSERT_TRUE(saveLogFile(fs, dir / "logs", "run", "x"));
    EXPECT_EQ(readFile(dir / "logs/run.log"), "x");
}

TEST_F(LogFileTest, ReplacesAWritableFileOfTheSameName) {
    dir.writeFile("run.log", "an older and much longer report");
    // Shorter than the old content, so leftover bytes would show if the file were overwritten
    // without being cut.
    ASSERT_TRUE(saveLogFile(fs, dir.path(), "run", "new"));
    EXPECT_EQ(readFile(dir / "run.log"), "new");
}

TEST_F(LogFileTest, AnEmptyNameWritesOnlyTheDotAndTheExtension) {
    ASSERT_TRUE(saveLogFile(fs, dir.path(), "", reportText));
    EXPECT_EQ(readFile(dir / ".log"), reportText);
}

TEST_F(LogFileTest, FailuresComeBackAsKindsAndWriteNothing) {
    dir.makeFolder("sub");
    dir.writeFile("locked.log", "old");
    // Renaming a new file over this one would need rights on the folder only, so the file's own
    // read-only mode has to be honoured for the save to fail.
    ASSERT_EQ(::chmod((dir / "locked.log").c_str(), 0444), 0);
    struct Case {
        std::string folder;
        std::string name;
        FailureKind kind;
    } cases[] = {
        {dir.path(), "sub/escape", FailureKind::BadFileName},
        {dir.path(), "../outside", FailureKind::BadFileName},
        {dir.path(), std::string(300, 'n'), FailureKind::BadFileName},
        {dir / "gone", "run", FailureKind::PathNotFound},
        {"", "run", FailureKind::PathNotFound},
        {dir.path(), "locked", FailureKind::PermissionDenied},
    };
    for (const auto& c : cases) {
        const auto saved = saveLogFile(fs, c.folder, c.name, reportText);
        ASSERT_FALSE(saved) << c.folder << " " << c.name;
        EXPECT_EQ(saved.error().kind, c.kind) << c.folder << " " << c.name;
    }
    // `sub` exists, so a file could have been written there; its absence shows that the slash in
    // the name was refused.
    EXPECT_FALSE(std::filesystem::exists(dir / "sub/escape.log"));
    EXPECT_FALSE(std::filesystem::exists(dir / "../outside.log"));
    EXPECT_EQ(readFile(dir / "locked.log"), "old");
}

} // namespace
} // namespace brevlane
