/*
 * Overwrites a file in place and puts its access and modification times back, looping until lstat
 * reports a change time other than the one it started with.
 */
#include "FileRewrite.h"

#include "core/platform/FileDescriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace brevlane::testing {

namespace {

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

struct stat statOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

void rewriteKeepingTimes(const std::string& path, const std::string& content) {
    const struct stat before = statOf(path);
    for (int tries = 0; tries < 1'000'000; ++tries) {
        FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
        ASSERT_TRUE(fd.valid());
        // Nothing truncates the file, so content shorter than the old bytes would leave their tail
        // standing.
        ASSERT_EQ(::pwrite(fd.get(), content.data(), content.size(), 0),
                  static_cast<ssize_t>(content.size()));
        const timespec times[2] = {before.st_atim, before.st_mtim};
        // Setting the times itself updates the change time, which no call here can put back.
        ASSERT_EQ(::futimens(fd.get(), times), 0);
        if (!sameTime(statOf(path).st_ctim, before.st_ctim)) return;
    }
    FAIL() << "the change time never moved";
}

} // namespace brevlane::testing
