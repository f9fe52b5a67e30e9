/*
 * Opens the digest cache's folder and checks that it may hold the cache. The path is walked one
 * component at a time through descriptors; the owner, mode and position checks then use the
 * descriptor finally opened, not the path, so a rename in between cannot point them at another
 * folder. That same descriptor goes into the CacheFolder. A failure at a later step leaves the
 * folders made so far in place.
 */
#include "core/checksums/CacheFolder.h"

#include "core/platform/PathFromNames.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace brevlane {

namespace {

// For refusals by rule rather than by a failed system call, hence the error number 0.
Failure refused(FailureKind kind, const std::string& path, std::string why) {
    return Failure{kind, path, 0, std::move(why)};
}

// Opens `path` component by component, making what is missing (0700). Links are followed
// on the way (a home folder may well lie behind one), but not at the last component.
std::expected<FileDescriptor, Failure> makeFolders(const std::string& path) {
    FileDescriptor current(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current.valid()) return std::unexpected(failureFromErrno(errno, "/"));
    const std::vector<std::string> parts = namesInPath(path);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const char* name = parts[i].c_str();
        // For "/home/u/cache" only "cache" gets O_NOFOLLOW.
        const int flags =
            O_RDONLY | O_DIRECTORY | O_CLOEXEC | (i + 1 == parts.size() ? O_NOFOLLOW : 0);
        FileDescriptor next(::openat(current.get(), name, flags));
        // Made only when missing: a folder that exists may stand where this user may not write.
        if (!next.valid() && errno == ENOENT) {
            // EEXIST means another process made the folder in the meantime; it is then opened like
            // any existing one.
            if (::mkdirat(current.get(), name, 0700) != 0 && errno != EEXIST)
                return std::unexpected(failureFromErrno(errno, path));
            next = FileDescriptor(::openat(current.get(), name, flags));
        }
        if (!next.valid()) {
            // Kept at once, since fstatat below may overwrite errno.
            const int error = errno;
            // A link there fails as ELOOP or ENOTDIR, depending on what it points at.
            struct stat info {};
            if ((flags & O_NOFOLLOW) != 0 &&
                ::fstatat(current.get(), name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(info.st_mode))
                return std::unexpected(
                    refused(FailureKind::Other, path, "the cache folder is a symbolic link"));
            return std::unexpected(failureFromErrno(error, path));
        }
        current = std::move(next);
    }
    return current;
}

// Whether the folder open as `folder` is `top` or lies below it, going up by "..".
std::expected<bool, Failure> isAtOrBelow(int folder, const FolderIdentity& top,
                                         const std::string& path) {
    // The climb replaces its descriptor at each step, so it starts from a duplicate and leaves the
    // caller's open.
    FileDescriptor current(::dup(folder));
    if (!current.valid()) return std::unexpected(failureFromErrno(errno, path));
    auto identity = identityOf(current.get());
    while (identity) {
        if (*identity == top) return true;
        FileDescriptor parent(::openat(current.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!parent.valid()) return std::unexpected(failureFromErrno(errno, path));
        auto parentIdentity = identityOf(parent.get());
        // At the root ".." leads back to the same folder, which ends the climb. For /a/b with /a
        // as `top`, b differs, then a matches and the answer is true.
        if (parentIdentity && *parentIdentity == *identity) return false; // the root
        current = std::move(parent);
        identity = std::move(parentIdentity);
    }
    // Reached only when identityOf failed; its failure has an empty path, so the path is filled in
    // here.
    return std::unexpected(Failure{identity.error().kind, path, identity.error().error});
}

} // namespace

// Device and inode are needed together, since inode numbers repeat across file systems.
std::expected<FolderIdentity, Failure> identityOf(int folder) {
    struct stat info {};
    if (::fstat(folder, &info) != 0) return std::unexpected(failureFromErrno(errno, ""));
    return FolderIdentity{static_cast<std::uint64_t>(info.st_dev),
                          static_cast<std::uint64_t>(info.st_ino)};
}

std::expected<CacheFolder, Failure> openCacheFolder(const std::string& path,
                                                    const CacheFolderOptions& options) {
    if (!path.starts_with('/'))
        return std::unexpected(
            refused(FailureKind::BadFileName, path, "the cache folder is not an absolute path"));
    auto folder = makeFolders(path);
    if (!folder) return std::unexpected(std::move(folder.error()));
    struct stat info {};
    if (::fstat(folder->get(), &info) != 0) return std::unexpected(failureFromErrno(errno, path));
    // Comes before the fchmod, so that a run as root refuses another user's folder instead of
    // changing its mode.
    if (info.st_uid != ::geteuid())
        return std::unexpected(refused(FailureKind::PermissionDenied, path,
                                       "the cache folder belongs to another user"));
    // 077 covers the group and other bits: 0755 leaves 055 and is narrowed, 0700 leaves 0 and is
    // not touched.
    if ((info.st_mode & 077) != 0 && ::fchmod(folder->get(), 0700) != 0)
        return std::unexpected(failureFromErrno(errno, path));
    if (options.publishedTop) {
        // Compared by identity, so a path that reaches the published tree through a link is caught
        // too.
        const auto inside = isAtOrBelow(folder->get(), *options.publishedTop, path);
        if (!inside) return std::unexpected(inside.error());
        if (*inside)
            return std::unexpected(refused(FailureKind::Other, path,
                                           "the cache folder lies inside the published tree"));
    }
    return CacheFolder(std::move(*folder), path);
}

} // namespace brevlane
