/*
 * Drives the watch view's output calls against plain files that stand in for standard output and
 * standard error, then reads those files back. A table of calls feeds one parameterised test,
 * which makes each call with the terminal flag off and then on, and checks which stream got the
 * line, how it begins and whether control bytes were escaped. A separate test points standard
 * output at a full device to see how lost output is told.
 */
#include "cli/CliWatchView.h"

#include "FixedClock.h"
#include "TempDir.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

namespace brevlane {
namespace {

using testing::readFile;
using testing::TempDir;

// A folder name that would turn a terminal's text red.
const std::string steering = "/r/a\033[31mRED/";

struct ViewCall {
    const char* name;
    std::function<void(CliWatchView&)> call;
    bool onStdout; // where its line goes
};

const ViewCall viewCalls[] = {
    {"page_updated", [](CliWatchView& view) { view.pageUpdated(steering + "index.html"); }, true},
    {"page_failed",
     [](CliWatchView& view) {
         view.pageFailed(steering + "index.html",
                         Failure{FailureKind::PermissionDenied, steering + "index.html", EACCES});
     },
     false},
    {"folder_unwatched", [](CliWatchView& view) { view.folderUnwatched(steering, EACCES); }, false},
    {"watch_message",
     [](CliWatchView& view) { view.tell(steering + " was removed or renamed; watching stopped"); },
     false},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name of a failing
// parameter, where it would otherwise dump the struct's bytes.
void PrintTo(const ViewCall& call, std::ostream* out) {
    *out << call.name;
}

class CliWatchViewTest : public ::testing::TestWithParam<ViewCall> {};

TEST_P(CliWatchViewTest, NamesAreEscapedOnATerminalAndLeftAsTheyAreElsewhere) {
    const ViewCall& call = GetParam();
    TempDir dir;
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal);
        const std::string outPath = dir / "out";
        const std::string errPath = dir / "err";
        std::FILE* outFile = std::fopen(outPath.c_str(), "w");
        std::FILE* errFile = std::fopen(errPath.c_str(), "w");
        ASSERT_TRUE(outFile != nullptr && errFile != nullptr);
        {
            // The terminal flag is passed by hand, so a regular file can play the terminal. The
            // inner block ends the view and both streams before the handles they use are closed.
            OutputStream out(outFile, terminal);
            OutputStream err(errFile, terminal);
            const testing::FixedClock clock(LocalDateTime{2026, 12, 16, 9, 5, 7});
            CliWatchView view(out, err, clock, false);
            call.call(view);
            EXPECT_FALSE(view.outputLost());
        }
        std::fclose(outFile);
        std::fclose(errFile);
        // Reading has to wait for the fclose calls above, which push out whatever stdio still
        // holds.
        const std::string written = readFile(call.onStdout ? outPath : errPath);
        const std::string other = readFile(call.onStdout ? errPath : outPath);
        EXPECT_EQ(other, "");
        EXPECT_TRUE(written.ends_with("\n")) << written;
        if (terminal) {
            EXPECT_EQ(written.find('\033'), std::string::npos) << written;
            // The one escape byte must come out as the four characters \033, with the rest of the
            // name still readable.
            EXPECT_NE(written.find("/r/a\\033[31mRED/"), std::string::npos) << written;
        } else {
            EXPECT_NE(written.find(steering), std::string::npos) << written;
        }
        if (call.onStdout) {
            EXPECT_TRUE(written.starts_with("2026-12-16 09:05:07 /r/a")) << written;
        } else {
            EXPECT_TRUE(written.starts_with("brevlane-cli: ")) << written;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, CliWatchViewTest, ::testing::ValuesIn(viewCalls),
                         [](const auto& test) { return std::string(test.param.name); });

// /dev/full can be opened, but writes to it fail with ENOSPC. Two updates are lost here, and the
// exact comparison at the end leaves room for one message, so a second warning would fail the
// test.
TEST(CliWatchView, LostOutputIsToldOnceOnStderrAndWatchingGoesOn) {
    std::FILE* full = std::fopen("/dev/full", "w");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
    TempDir dir;
    const std::string errPath = dir / "err";
    std::FILE* errFile = std::fopen(errPath.c_str(), "w");
    ASSERT_NE(errFile, nullptr);
    {
        OutputStream out(full, false);
        OutputStream err(errFile, false);
        const testing::FixedClock clock(LocalDateTime{2026, 12, 16, 9, 5, 7});
        CliWatchView view(out, err, clock, false);
        view.pageUpdated("/r/index.html");
        view.pageUpdated("/r/a/index.html");
        EXPECT_TRUE(view.outputLost());
    }
    std::fclose(full);
    std::fclose(errFile);
    EXPECT_EQ(readFile(errPath), "brevlane-cli: cannot write to standard output: no space left on "
                                 "device; the pages are still kept current\n");
}

} // namespace
} // namespace brevlane
