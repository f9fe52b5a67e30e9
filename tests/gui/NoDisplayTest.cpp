#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace brevlane {
namespace {

struct Outcome {
    int status = -1;
    std::string output;
};

// Runs brevlane with an environment of only PATH plus `extra`, stdout and stderr together.
Outcome runBrevlane(const std::string& extra) {
    const std::string command =
        "env -i PATH=/usr/bin:/bin " + extra + " '" BREVLANE_PATH "' 2>&1 </dev/null";
    Outcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return outcome;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe))
        outcome.output += buffer.data();
    const int status = ::pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

TEST(NoDisplay, SaysItNeedsADesktopAndPointsAtTheCommandLine) {
    for (const char* extra : {"", "DISPLAY= WAYLAND_DISPLAY="}) {
        SCOPED_TRACE(extra);
        const Outcome outcome = runBrevlane(extra);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.output,
                  "brevlane: needs a desktop session (no display found); on servers and in "
                  "scripts use brevlane-cli\n");
    }
}

} // namespace
} // namespace brevlane
