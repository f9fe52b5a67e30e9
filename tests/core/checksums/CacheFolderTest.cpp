/*
 * Checks where the digest cache is placed and when its folder may be opened. The first test hands
 * environments to digestCacheFolder as plain values and compares paths, so it needs nothing on
 * disk. The others build folders, links and owners inside their own TempDir and give paths to
 * openCacheFolder, then look at the descriptor and modes it leaves or at the failure it returns.
 * Options left as {} name no published tree.
 */
#include "core/checksums/CacheFolder.h"

#include "TempDir.h"
#include "core/checksums/CacheLocation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brevlane {
namespace {

using testing::TempDir;

// An absolute XDG value wins, with or without a trailing slash. Unset, empty and relative values
// count alike as absent and fall back to .cache under the home folder. When the home folder is
// relative too, no folder is named at all.
TEST(CacheLocation, followsTheXdgRules) {
    struct Case {
        CacheEnvironment environment;
        std::string folder; // empty: none
    };
    const Case cases[] = {
        {{"/x/cache", "/home/u"}, "/x/cache/brevlane"},
        {{"/x/cache/", "/home/u"}, "/x/cache/brevlane"},
        {{std::nullopt, "/home/u"}, "/home/u/.cache/brevlane"},
        {{"", "/home/u/"}, "/home/u/.cache/brevlane"},
        {{"relative/cache", "/home/u"}, "/home/u/.cache/brevlane"},
        {{"relative", "relative"}, ""},
        {{std::nullopt, std::nullopt}, ""},
    };
    for (const Case& c : cases) {
        const auto folder = digestCacheFolder(c.environment);
        const std::string shown = c.environment.xdgCacheHome.value_or("(unset)") + ", " +
                                  c.environment.home.value_or("(unset)");
        if (c.folder.empty()) {
            EXPECT_FALSE(folder.has_value()) << shown;
        } else {
            // A missing folder turns into "none" here, so it shows as a mismatch instead of an
            // empty optional being read.
            EXPECT_EQ(folder.value_or("none"), c.folder) << shown;
        }
    }
}

// Uses lstat, so a link would report its own mode and not its target's. The mask drops the file
// type and keeps the permission, setuid, setgid and sticky bits.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(CacheFolder, isMadeWithItsMissingParentsForThisUserOnly) {
    TempDir dir;
    const auto folder = openCacheFolder(dir / "home/.cache/brevlane", {});
    ASSERT_TRUE(folder.has_value()) << folder.error().reason();
    EXPECT_EQ(modeOf(dir / "home"), 0700u);
    EXPECT_EQ(modeOf(dir / "home/.cache/brevlane"), 0700u);
    // Equal inode numbers show that the descriptor handed back refers to the folder now found
    // under that path.
    struct stat held {};
    struct stat named {};
    ASSERT_EQ(::fstat(folder->fd(), &held), 0);
    ASSERT_EQ(::stat((dir / "home/.cache/brevlane").c_str(), &named), 0);
    EXPECT_EQ(held.st_ino, named.st_ino);

    // An existing one others may enter is narrowed; its parents are left as they are.
    ASSERT_EQ(::chmod((dir / "home/.cache/brevlane").c_str(), 0777), 0);
    ASSERT_EQ(::chmod((dir / "home").c_str(), 0755), 0);
    ASSERT_TRUE(openCacheFolder(dir / "home/.cache/brevlane", {}).has_value());
    EXPECT_EQ(modeOf(dir / "home/.cache/brevlane"), 0700u);
    EXPECT_EQ(modeOf(dir / "home"), 0755u);
}

TEST(CacheFolder, aLinkOnTheWayIsFollowedButTheFolderItselfMustNotBeOne) {
    TempDir dir;
    dir.makeFolder("real/brevlane");
    ASSERT_EQ(::symlink("real", (dir / "cache").c_str()), 0);
    EXPECT_TRUE(openCacheFolder(dir / "cache/brevlane", {}).has_value());
    // Both kinds are refused for being links: one leads to a good folder, the other to nothing.
    // The dangling one must not end as "not found" or have its target made.
    ASSERT_EQ(::symlink("real/brevlane", (dir / "linked").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
    for (const char* link : {"linked", "dangling"}) {
        const auto refused = openCacheFolder(dir / link, {});
        ASSERT_FALSE(refused.has_value()) << link;
        EXPECT_EQ(refused.error().reason(), "the cache folder is a symbolic link") << link;
    }
}

TEST(CacheFolder, isRefusedInsideThePublishedTree) {
    TempDir dir;
    dir.makeFolder("www/sub");
    dir.makeFolder("elsewhere");
    FileDescriptor top(::open((dir / "www").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(top.valid());
    const auto topIdentity = identityOf(top.get());
    ASSERT_TRUE(topIdentity.has_value());
    const CacheFolderOptions options{.publishedTop = *topIdentity};
    // Reached through a link from outside, it is still inside.
    ASSERT_EQ(::symlink("www/sub", (dir / "alias").c_str()), 0);
    for (const char* inside : {"www", "www/sub/.cache/brevlane", "alias/brevlane"}) {
        const auto refused = openCacheFolder(dir / inside, options);
        ASSERT_FALSE(refused.has_value()) << inside;
        EXPECT_EQ(refused.error().reason(), "the cache folder lies inside the published tree");
    }
    EXPECT_TRUE(openCacheFolder(dir / "elsewhere/brevlane", options).has_value());
    // "www-cache" begins with the same letters as "www" but is its sibling, so comparing path text
    // by prefix would wrongly refuse it.
    EXPECT_TRUE(openCacheFolder(dir / "www-cache", options).has_value());
}

TEST(CacheFolder, anotherUsersFolderIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another owner";
    TempDir dir;
    dir.makeFolder("theirs");
    // The test runs as uid 0 at this point, so any other owner makes the folder a foreign one.
    ASSERT_EQ(::chown((dir / "theirs").c_str(), 65534, 65534), 0);
    const auto refused = openCacheFolder(dir / "theirs", {});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, FailureKind::PermissionDenied);
}

TEST(CacheFolder, aRelativePathIsRefused) {
    EXPECT_FALSE(openCacheFolder("relative/brevlane", {}).has_value());
}

} // namespace
} // namespace brevlane
