/*
 * Gets a file's SHA-256 from the cache or by reading it, and gives a digest that was read only if
 * the file held still meanwhile. hashAt runs attempt up to twice; attempt looks in the cache,
 * opens the file, streams it through readInto and compares the stamps from before and after. Both
 * attempts use the object's one buffer and one running digest, so calls on it must not overlap.
 */
#include "core/checksums/FileHasher.h"

#include "core/platform/FileDescriptor.h"
#include "core/platform/LeafName.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brevlane {

namespace {

Failure refused(const std::string& name, std::string why) {
    return Failure{FailureKind::Other, name, 0, std::move(why)};
}

Failure libcryptoFailed(const std::string& name) {
    return refused(name, "libcrypto could not compute SHA-256");
}

std::expected<FileDescriptor, Failure> openRegular(int folder, const std::string& name,
                                                   struct stat& info) {
    if (hasBadLeafCharacters(name)) return std::unexpected(badFileName(name));
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer, and is refused below.
    FileDescriptor fd(
        ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        // Saved at once, since building the failure's text could overwrite errno.
        const int error = errno;
        if (error == ELOOP) return std::unexpected(refused(name, "a symbolic link, not followed"));
        return std::unexpected(failureFromErrno(error, name));
    }
    // Asked of the descriptor, not the name, so the type and stamp belong to the very file that
    // will be read.
    if (::fstat(fd.get(), &info) != 0) return std::unexpected(failureFromErrno(errno, name));
    if (!S_ISREG(info.st_mode)) return std::unexpected(refused(name, "not a regular file"));
    return fd;
}

} // namespace

FileHasher::FileHasher(HashOptions options)
    : options_(std::move(options)), buffer_(std::make_unique_for_overwrite<std::byte[]>(
                                        std::max<std::size_t>(options_.blockBytes, 1))) {
    // The initialiser only sized the buffer; readInto uses the option itself, and a block of 0
    // would make read return 0, which looks like the end of the file.
    options_.blockBytes = std::max<std::size_t>(options_.blockBytes, 1);
}

std::expected<HashedFile, Failure> FileHasher::hashAt(int folder, const std::string& name,
                                                      DigestCache* cache) {
    auto first = attempt(folder, name, cache, 1);
    if (!first) return std::unexpected(std::move(first.error()));
    // Only a file that changed gets a second attempt; a failure in either attempt is returned at
    // once.
    if (first->heldStill) return std::move(first->file);
    auto second = attempt(folder, name, cache, 2);
    if (!second) return std::unexpected(std::move(second.error()));
    if (!second->heldStill) second->file.digest.reset();
    return std::move(second->file);
}

std::expected<FileHasher::Attempt, Failure> FileHasher::attempt(int folder, const std::string& name,
                                                                DigestCache* cache, int number) {
    // A file the cache knows by its stamp as it stands is not opened: its identity, size and
    // times are all a digest is trusted on, and the name gives them as well as a descriptor.
    if (cache != nullptr && number == 1) {
        struct stat listed {};
        // A failure here is not reported: control falls through to openRegular, which meets the
        // file itself and reports what is wrong with it.
        if (::fstatat(folder, name.c_str(), &listed, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(listed.st_mode)) {
            const FileStamp stamp = stampOf(listed);
            if (auto known = cache->find(stamp)) return Attempt{{stamp, *known, true}, true};
        }
    }
    struct stat before {};
    auto fd = openRegular(folder, name, before);
    if (!fd) return std::unexpected(std::move(fd.error()));
    const FileStamp stamp = stampOf(before);
    if (cache != nullptr) {
        // The name may have come to mean another file since the lookup above, and a second attempt
        // skipped that lookup, so the opened file's own stamp is tried too.
        if (auto known = cache->find(stamp)) return Attempt{{stamp, *known, true}, true};
    }
    ::posix_fadvise(fd->get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    if (!stream_.start()) return std::unexpected(libcryptoFailed(name));
    const auto bytesRead = readInto(fd->get(), stamp.size, name);
    if (!bytesRead) return std::unexpected(std::move(bytesRead.error()));
    auto digest = stream_.finish();
    if (!digest) return std::unexpected(libcryptoFailed(name));
    if (options_.afterRead) options_.afterRead(name, number);

    struct stat after {};
    if (::fstat(fd->get(), &after) != 0) return std::unexpected(failureFromErrno(errno, name));
    const FileStamp stampAfter = stampOf(after);
    // The byte count is compared as well as the stamps: a digest over more or fewer bytes than the
    // stamp's size must not be remembered under it.
    const bool heldStill = stampAfter == stamp && *bytesRead == stamp.size;
    if (heldStill && cache != nullptr) cache->remember(stamp, *digest);
    return Attempt{{stampAfter, digest, false}, heldStill};
}

std::expected<std::int64_t, Failure> FileHasher::readInto(int fd, std::int64_t size,
                                                          const std::string& name) {
    // One byte past the size is enough to tell that the file grew; a file that keeps
    // growing is not followed further.
    const std::int64_t limit = size + 1;
    std::int64_t total = 0;
    // For size 10 and blocks of 4 the limit is 11: the reads ask for 4, 4, 3 and 1 bytes and get
    // 4, 4, 2 and 0, so the total is 10. Had the file grown, the total would reach 11 and attempt
    // would see the mismatch.
    while (total < limit) {
        const auto wanted = static_cast<std::size_t>(
            std::min<std::int64_t>(limit - total, static_cast<std::int64_t>(options_.blockBytes)));
        const ssize_t got = ::read(fd, buffer_.get(), wanted);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(failureFromErrno(errno, name));
        }
        if (got == 0) break;
        if (!stream_.add(buffer_.get(), static_cast<std::size_t>(got)))
            return std::unexpected(libcryptoFailed(name));
        total += got;
    }
    return total;
}

} // namespace brevlane
