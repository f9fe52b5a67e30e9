/*
 * Checks how PosixFileSystem judges the file at a name the program is about to write: Same,
 * Differs or Foreign. What makes a file the program's own is the extended attribute user.brevlane,
 * which replaceFile leaves on it, and not its content. A case sets up a fresh folder, the folder
 * is read and held, and compareOwnFile then compares SUMS with the bytes "sums".
 */
#include "TempDir.h"
#include "core/platform/PosixFileSystem.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace brevlane {
namespace {

using testing::TempDir;

// getxattr returns the value's length, or -1 if the file or the attribute is missing, so an empty
// value counts as unmarked too. So does one longer than the 8 bytes offered, which fails with
// ERANGE.
bool marked(const std::string& path) {
    char value[8] = {};
    return ::getxattr(path.c_str(), "user.brevlane", value, sizeof value) > 0;
}

// SUMS as the program writes it, with its mark.
void writeOwn(PosixFileSystem& fs, const TempDir& dir, const std::string& bytes) {
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(fs.replaceFile(dir.path(), "SUMS", bytes, ReplaceMode::Replace));
    ASSERT_TRUE(marked(dir / "SUMS"));
}

// What a file the run writes (SHA256SUMS) stands as, for each thing that can lie at its name,
// from the folder's path and from the folder held from its read alike.
TEST(OwnFileState, tellsTheSameOthersAndForeignFilesApart) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*make)(PosixFileSystem& fs, const TempDir& dir);
        OwnFileState expected;
    };
    // "SUMS" has the length of "sums", so size alone cannot tell them apart, and "sums and more"
    // begins with it, so comparing just the first four bytes would wrongly give Same. A link gives
    // Differs although its target is marked and holds the right bytes.
    const Case cases[] = {
        {"nothing", [](PosixFileSystem&, const TempDir&) {}, OwnFileState::Differs},
        {"its own, the same",
         [](PosixFileSystem& fs, const TempDir& d) { writeOwn(fs, d, "sums"); },
         OwnFileState::Same},
        {"its own, other bytes",
         [](PosixFileSystem& fs, const TempDir& d) { writeOwn(fs, d, "SUMS"); },
         OwnFileState::Differs},
        {"its own, longer",
         [](PosixFileSystem& fs, const TempDir& d) { writeOwn(fs, d, "sums and more"); },
         OwnFileState::Differs},
        {"a user's, the same",
         [](PosixFileSystem&, const TempDir& d) { d.writeFile("SUMS", "sums"); },
         OwnFileState::Foreign},
        {"a user's, other bytes",
         [](PosixFileSystem&, const TempDir& d) { d.writeFile("SUMS", "theirs"); },
         OwnFileState::Foreign},
        {"a link to its own",
         [](PosixFileSystem& fs, const TempDir& d) {
             ASSERT_TRUE(fs.replaceFile(d.path(), "real", "sums", ReplaceMode::Replace));
             ASSERT_EQ(::symlink("real", (d / "SUMS").c_str()), 0);
         },
         OwnFileState::Differs},
        {"a FIFO",
         [](PosixFileSystem&, const TempDir& d) {
             // Nothing writes to this FIFO, so a plain blocking open for reading would hang the
             // test.
             ASSERT_EQ(::mkfifo((d / "SUMS").c_str(), 0600), 0);
         },
         OwnFileState::Differs},
    };
    for (const bool held : {false, true})
        for (const Case& c : cases) {
            TempDir dir;
            PosixFileSystem fs;
            // Has to run before readAndHold, so that the folder is read with the file already in
            // it.
            c.make(fs, dir);
            auto listing = fs.readAndHold(dir.path(), nullptr);
            ASSERT_TRUE(listing.has_value()) << c.what;
            // Borrowed from `listing`, which must outlive the comparison. Null makes
            // compareOwnFile go by the folder's path.
            const HeldFolder* folder = held ? listing->folder.get() : nullptr;
            const auto state = fs.compareOwnFile(folder, dir.path(), "SUMS", "sums");
            ASSERT_TRUE(state.has_value()) << c.what << ": " << state.error().reason();
            EXPECT_EQ(*state, c.expected) << c.what << (held ? ", held" : "");
            // Comparing must not leave the mark on a user's file, or the next run would take it
            // for the program's own.
            if (c.expected == OwnFileState::Foreign) {
                EXPECT_FALSE(marked(dir / "SUMS")) << c.what << ": marked as the program's own";
            }
        }
}

// A file of its own that may not be written stops a run as replacing it would.
TEST(OwnFileState, aReadOnlyOwnFileIsRefused) {
    TempDir dir;
    PosixFileSystem fs;
    ASSERT_TRUE(fs.replaceFile(dir.path(), "SUMS", "sums", ReplaceMode::Replace));
    // The bytes still match, so a plain comparison would give Same; the missing write permission
    // has to be noticed first.
    ASSERT_EQ(::chmod((dir / "SUMS").c_str(), 0444), 0);
    const auto state = fs.compareOwnFile(nullptr, dir.path(), "SUMS", "sums");
    ASSERT_FALSE(state.has_value());
    EXPECT_EQ(state.error().kind, FailureKind::PermissionDenied);
}

} // namespace
} // namespace brevlane
