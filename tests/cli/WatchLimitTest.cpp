/*
 * Checks which inotify sysctl the advice names, and with what values, for three combinations of
 * readable limit files. Each case writes the files it has into a fresh temporary folder and leaves
 * a null one missing, then compares the whole sentence.
 */
#include "cli/WatchLimit.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace brevlane {
namespace {

using testing::TempDir;

struct LimitFiles {
    const char* name;
    const char* user;   // the user namespace's limit file, or null when it cannot be read
    const char* system; // the system's, likewise
    const char* advice;
};

const LimitFiles limitFiles[] = {
    {"own_user_namespace", "2\n", "8192\n",
     "raise the sysctl user.max_inotify_watches of this user namespace (now 2; "
     "fs.inotify.max_user_watches for the first user namespace, now 8192) by at least 3"},
    {"no_user_namespace_limit", nullptr, "8192\n",
     "raise the sysctl fs.inotify.max_user_watches (now 8192) by at least 3"},
    {"nothing_readable", nullptr, nullptr,
     "raise the sysctl fs.inotify.max_user_watches by at least 3"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LimitFiles.
void PrintTo(const LimitFiles& files, std::ostream* out) {
    *out << files.name;
}

class WatchLimitTest : public ::testing::TestWithParam<LimitFiles> {};

TEST_P(WatchLimitTest, NamesTheLimitInForceWithItsValue) {
    const LimitFiles& files = GetParam();
    TempDir dir;
    if (files.user) dir.writeFile("user", files.user);
    if (files.system) dir.writeFile("system", files.system);
    EXPECT_EQ(watchLimitAdvice(3, dir / "user", dir / "system"), files.advice);
}

// A suffix may hold only letters, digits and underscores and must be unique, as the names in the
// table are.
INSTANTIATE_TEST_SUITE_P(Files, WatchLimitTest, ::testing::ValuesIn(limitFiles),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace brevlane
