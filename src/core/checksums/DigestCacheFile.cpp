#include "core/checksums/DigestCacheFile.h"

#include "core/checksums/DigestCacheFormat.h"
#include "core/platform/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brevlane {

namespace {

// Larger files are not cache files of this program (4,000,000 entries take about 350 MB).
constexpr off_t largestCacheFile = off_t{1} << 30;

std::string pathIn(const CacheFolder& folder, const char* name) {
    return folder.path() + (folder.path().ends_with('/') ? "" : "/") + name;
}

std::optional<std::string> readOwnFile(int folder, const char* name) {
    FileDescriptor fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid() || info.st_size > largestCacheFile)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t got = ::read(fd.get(), bytes.data() + at, bytes.size() - at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt; // an error, or shorter than it said: not trusted
        at += static_cast<std::size_t>(got);
    }
    return bytes;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

std::expected<FileDescriptor, Failure> takeLock(const CacheFolder& folder) {
    FileDescriptor lock(::openat(folder.fd(), digestCacheLockName,
                                 O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock.valid())
        return std::unexpected(failureFromErrno(errno, pathIn(folder, digestCacheLockName)));
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return std::unexpected(failureFromErrno(errno, pathIn(folder, digestCacheLockName)));
    }
    return lock;
}

// Puts `bytes` in place as the cache file; the caller holds the lock, so the temporary file
// is no other writer's.
std::expected<void, Failure> replaceCacheFile(const CacheFolder& folder, std::string_view bytes) {
    const std::string temporaryPath = pathIn(folder, digestCacheTemporaryName);
    const auto failed = [&](int error) {
        ::unlinkat(folder.fd(), digestCacheTemporaryName, 0);
        return std::unexpected(
            Failure{failureKindOf(error), temporaryPath, error, "", FailedStep::WriteFile});
    };
    // A file left by a run that was killed is removed, not reused: it may have any mode.
    if (::unlinkat(folder.fd(), digestCacheTemporaryName, 0) != 0 && errno != ENOENT)
        return failed(errno);
    FileDescriptor out(::openat(folder.fd(), digestCacheTemporaryName,
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.valid()) return failed(errno);
    if (!writeAll(out.get(), bytes) || ::fsync(out.get()) != 0) return failed(errno);
    if (!out.close()) return failed(errno);
    if (::renameat(folder.fd(), digestCacheTemporaryName, folder.fd(), digestCacheFileName) != 0)
        return failed(errno);
    ::fsync(folder.fd()); // the rename lasts; a folder that cannot be flushed loses nothing now
    return {};
}

} // namespace

std::vector<CacheEntry> loadDigestCache(const CacheFolder& folder) {
    return loadDigestCacheFile(folder).entries;
}

LoadedDigestCache loadDigestCacheFile(const CacheFolder& folder) {
    const auto bytes = readOwnFile(folder.fd(), digestCacheFileName);
    if (!bytes) return {};
    auto entries = decodeDigestCache(*bytes);
    if (!entries) return {};
    return LoadedDigestCache{std::move(*entries), !isCurrentDigestCache(*bytes)};
}

std::expected<void, Failure> saveDigestCache(const CacheFolder& folder, DigestCache& cache,
                                             const CachePruning& pruning) {
    const auto lock = takeLock(folder);
    if (!lock) return std::unexpected(lock.error());
    cache.merge(loadDigestCache(folder));
    const std::vector<CacheEntry> kept =
        prunedEntries(cache.entries(), pruning, cache.runSeconds());
    return replaceCacheFile(folder, encodeDigestCache(kept));
} // the lock goes with its descriptor, after the rename

} // namespace brevlane
