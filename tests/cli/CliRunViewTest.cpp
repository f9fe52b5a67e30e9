#include "cli/CliRunView.h"

#include "TempDir.h"
#include "core/run/RunReport.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace brevlane {
namespace {

using testing::readFile;
using testing::TempDir;

Failure failure(FailureKind kind, std::string path, int error, FailedStep step) {
    Failure made{kind, std::move(path), error};
    made.step = step;
    return made;
}

// The sentence of a failure names what failed and where first; the desktop program's advice
// may follow. A page that was not written is listed with the same cause.
TEST(CliRunView, FailuresNameWhatFailedAndWhere) {
    const std::string dash = " \u2014 ";
    const std::string readOnly = dash + "make sure read-only attributes are turned off";
    const std::string checkName = dash + "please check your file name for invalid characters";
    const struct {
        const char* what;
        RunAlert alert; // when it stops the run
        bool stops;     // else it is passed on as a page not written
        Failure failure;
        std::string sentence;
        std::string unwritten;
    } cases[] = {
        {"unreadable folder below the page's folder", RunAlert::ReadOnly, true,
         failure(FailureKind::PermissionDenied, "/site/a/b/", EACCES, FailedStep::ReadFolder),
         "cannot read the folder /site/a/b/: permission denied, so /site/index.html was not "
         "written" +
             readOnly,
         "/site/index.html: cannot read the folder /site/a/b/: permission denied"},
        {"vanished folder", RunAlert::CheckFileName, true,
         failure(FailureKind::PathNotFound, "/site/", ENOENT, FailedStep::ReadFolder),
         "cannot read the folder /site/: path not found, so /site/index.html was not written" +
             checkName,
         "/site/index.html: cannot read the folder /site/: path not found"},
        {"entry whose metadata cannot be read", RunAlert::ReadOnly, true,
         failure(FailureKind::PermissionDenied, "/site/x", EACCES, FailedStep::ReadEntry),
         "cannot read /site/x: permission denied, so /site/index.html was not written" + readOnly,
         "/site/index.html: cannot read /site/x: permission denied"},
        {"read-only page", RunAlert::ReadOnly, true,
         failure(FailureKind::PermissionDenied, "/site/index.html", 0, FailedStep::WriteFile),
         "cannot write /site/index.html: permission denied" + readOnly,
         "/site/index.html: permission denied"},
        {"full disk", RunAlert::ReadOnly, false,
         failure(FailureKind::Other, "/site/index.html", ENOSPC, FailedStep::WriteFile),
         "brevlane-cli: warning: cannot write /site/index.html: no space left on device\n",
         "/site/index.html: no space left on device"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::FILE* file = std::fopen((dir / "err").c_str(), "w");
        ASSERT_NE(file, nullptr);
        {
            OutputStream messages(file, false);
            CliRunView view(messages, "/site/", "index.html", false);
            view.folderVisited("/site/");
            if (c.stops)
                view.runStopped(c.alert, c.failure);
            else
                view.pageNotWritten(c.failure);
            messages.flush();
            if (c.stops) {
                ASSERT_TRUE(view.stopReason()) << c.what;
                EXPECT_EQ(*view.stopReason(), c.sentence) << c.what;
            } else {
                EXPECT_FALSE(view.stopReason()) << c.what;
            }
            EXPECT_EQ(view.unwrittenPages(), std::vector<std::string>{c.unwritten}) << c.what;
        }
        std::fclose(file);
        EXPECT_EQ(readFile(dir / "err"), c.stops ? "" : c.sentence) << c.what;
    }
}

} // namespace
} // namespace brevlane
