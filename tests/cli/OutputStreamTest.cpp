/*
 * Checks how an output stream hands text to a C file handle, with and without terminal escaping,
 * and how it remembers a failed write. One test compares the bytes that land in a file; the other
 * writes to a full device, first buffered and then unbuffered, because the error surfaces at a
 * different call in each case.
 */
#include "cli/OutputStream.h"

#include "TempDir.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace brevlane {
namespace {

using testing::readFile;
using testing::TempDir;

TEST(OutputStream, AFileGetsTheBytesAndATerminalSeesThemEscaped) {
    TempDir dir;
    for (const bool terminal : {false, true}) {
        const std::string path = dir / (terminal ? "terminal" : "file");
        std::FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        {
            OutputStream stream(file, terminal);
            stream.writeLine("a\033[2Jb");
            stream.write("c\n");
            stream.writeControl("\r\033[K");
            EXPECT_TRUE(stream.flush());
            EXPECT_FALSE(stream.failed());
        }
        std::fclose(file);
        // On a terminal the newline inside write's text turns into a visible \n, while writeLine's
        // own line end and writeControl's bytes pass through raw.
        EXPECT_EQ(readFile(path), terminal ? "a\\033[2Jb\nc\\n\r\033[K" : "a\033[2Jb\nc\n\r\033[K")
            << terminal;
    }
}

TEST(OutputStream, AFullDeviceFailsAtTheFlushAndKeepsTheError) {
    std::FILE* full = std::fopen("/dev/full", "w");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
    OutputStream stream(full, false);
    stream.writeLine("the report");
    EXPECT_FALSE(stream.flush());
    EXPECT_TRUE(stream.failed());
    EXPECT_EQ(stream.error(), ENOSPC);
    std::fclose(full);

    // Unbuffered, as standard error is: the write itself fails.
    full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    // setvbuf has to come before any other operation on the handle.
    std::setvbuf(full, nullptr, _IONBF, 0);
    OutputStream unbuffered(full, false);
    unbuffered.writeLine("a warning");
    EXPECT_TRUE(unbuffered.failed());
    EXPECT_EQ(unbuffered.error(), ENOSPC);
    EXPECT_FALSE(unbuffered.flush());
    std::fclose(full);
}

} // namespace
} // namespace brevlane
