#include "core/platform/AtomicWriter.h"

#include "core/platform/LeafName.h"
#include "core/platform/OwnMark.h"
#include "core/platform/TemporaryName.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <optional>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace brevlane {

namespace {

// Writes all of `bytes`; 0, or the error number of the write that failed.
int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            const int error = errno;
            if (error == EINTR) continue;
            return error;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Whether the regular file open as `file` reads as `bytes` to its end.
bool readsAs(const FileDescriptor& file, std::string_view bytes) {
    char buffer[65536];
    std::size_t at = 0;
    while (true) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return at == bytes.size();
        const auto count = static_cast<std::size_t>(got);
        if (at + count > bytes.size() || std::memcmp(buffer, bytes.data() + at, count) != 0)
            return false;
        at += count;
    }
}

// Whether the file holds `bytes` and nothing else; any doubt answers no. Only a regular file
// is read: whatever else sits at the name (a FIFO, a device) is never opened for long.
// The same for a file already open, whose status is `info`.
bool openFileHolds(const FileDescriptor& file, const struct stat& info, std::string_view bytes) {
    if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) != bytes.size() ||
        !readsAs(file, bytes))
        return false;
    // A page found as this program writes it is its own, though written before pages were
    // marked.
    if (!hasOwnMark(file.get())) markOwn(file.get());
    return true;
}

bool fileHolds(int dirFd, const std::string& leaf, std::string_view bytes) {
    FileDescriptor file(
        ::openat(dirFd, leaf.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat info {};
    return file.valid() && ::fstat(file.get(), &info) == 0 && openFileHolds(file, info, bytes);
}

// File systems whose close never reports a failed write: they have no flush on close, so
// their write errors show in `write` itself or only at writeback, which no close waits for.
// Everything else (NFS, SMB, FUSE and the rest) may report one at the close.
bool closeIsSilent(long type) {
    constexpr long xfs = 0x58465342, f2fs = 0xF2F52010, zfs = 0x2FC12FC1;
    switch (type) {
    case EXT4_SUPER_MAGIC: // ext2 and ext3 too
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case xfs:
    case f2fs:
    case zfs:
        return true;
    default:
        return false;
    }
}

// What lies at `leaf` of `dir` itself (a link as a link), when anything does.
std::optional<struct stat> statNoFollow(int dir, const std::string& leaf) {
    struct stat info {};
    if (::fstatat(dir, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return info;
}

// Refuses a regular file that may not be written: one without any write bit (even for root,
// who could write it anyway) and one the system would refuse. Asked before anything is written
// or compared, so a protected page stops a run with nothing changed.
std::expected<void, Failure> checkWritable(int dir, const std::string& leaf,
                                           const std::optional<struct stat>& old,
                                           const std::string& target) {
    if (!old || !S_ISREG(old->st_mode)) return {};
    if ((old->st_mode & 0222) == 0)
        return std::unexpected(Failure{FailureKind::PermissionDenied, target, EACCES});
    if (::faccessat(dir, leaf.c_str(), W_OK, AT_EACCESS) != 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM || error == EROFS)
            return std::unexpected(Failure{FailureKind::PermissionDenied, target, error});
    }
    return {};
}

std::unexpected<Failure> refused(const std::string& target, std::string detail) {
    return std::unexpected(Failure{FailureKind::Other, target, EINVAL, std::move(detail)});
}

constexpr const char* notFileDeviceOrFifo = "not a regular file, character device or FIFO";

// Gives the file open as `fd` the permissions of the regular file `old` it replaces and, where
// we may set it, its owner, so a web server that could read the old page can read the new one.
std::expected<void, Failure> keepAccessOf(int fd, const std::optional<struct stat>& old,
                                          const std::string& target) {
    if (!old || !S_ISREG(old->st_mode)) return {};
    // The owner first: changing it may clear mode bits. Keeping it is best effort (only root
    // may, and a file system without owners or a user namespace that does not map the old one
    // refuses even root): the file then stays ours with the old mode, less the set-ID bits,
    // which on our file would lend our rights instead of the old owner's.
    mode_t mode = old->st_mode & 07777;
    if (::geteuid() == 0 && ::fchown(fd, old->st_uid, old->st_gid) != 0)
        mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    if (::fchmod(fd, mode) != 0) {
        const int error = errno;
        return std::unexpected(failureFromErrno(error, target));
    }
    return {};
}

} // namespace

bool AtomicWriter::closeReports(dev_t device, int fd) {
    if (closeAlwaysReports) return true;
    // A disk's device number names that disk for as long as it is there; the numbers of
    // file systems without one (tmpfs, NFS, FUSE, btrfs volumes) are handed out again after
    // an unmount, so those are asked each time.
    const bool disk = ::major(device) != 0;
    if (disk) {
        const std::lock_guard lock(mutex_);
        for (const auto& [known, reports] : closeReports_)
            if (known == device) return reports;
    }
    struct statfs system {};
    const bool reports = ::fstatfs(fd, &system) != 0 || !closeIsSilent(system.f_type);
    if (disk) {
        const std::lock_guard lock(mutex_);
        closeReports_.emplace_back(device, reports);
    }
    return reports;
}

namespace {

// The run file of `key`, `depth` folders above the folder open as `dirFd`, when it is there
// and a regular file. The depth comes from a name anyone who can write into the folder can
// choose, so the way up ends where the file system's root is reached: a name claiming more
// folders above than there are costs a few steps, not one per folder it claims.
FileDescriptor runFileAbove(int dirFd, std::uint32_t depth, std::uint64_t key) {
    // Up in steps that keep each path well short of PATH_MAX.
    constexpr std::uint32_t step = 1000;
    FileDescriptor up;
    int base = dirFd;
    std::string path;
    struct stat at {};
    if (depth > step && ::fstat(base, &at) != 0) return {};
    while (depth > step) {
        path.clear();
        for (std::uint32_t i = 0; i < step; ++i)
            path += "../";
        up = FileDescriptor(::openat(base, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above {};
        if (!up.valid() || ::fstat(up.get(), &above) != 0) return {};
        // The root is its own parent: no run file lies that far up.
        if (above.st_dev == at.st_dev && above.st_ino == at.st_ino) return {};
        at = above;
        base = up.get();
        depth -= step;
    }
    path.clear();
    for (std::uint32_t i = 0; i < depth; ++i)
        path += "../";
    path += runFileName(key);
    FileDescriptor file(
        ::openat(base, path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    return file;
}

} // namespace

// Removes a temporary file of this program that no writer holds any more (one a killed run
// left behind), as the class comment tells.
void AtomicWriter::removeIfStale(int dirFd, const char* name) {
    if (const auto depth = temporaryNameDepth(name)) {
        const FileDescriptor run = runFileAbove(dirFd, *depth, *temporaryNameKey(name));
        // A shared lock: the live run holds its file's lock exclusively, and the threads of
        // one or more cleaners may all look at once, each removing the files it found.
        if (!run.valid() || ::flock(run.get(), LOCK_SH | LOCK_NB) != 0) return;
        struct stat named {};
        if (::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(named.st_mode))
            ::unlinkat(dirFd, name, 0);
        return; // the run's lock goes with `run`, after the removal
    }
    const FileDescriptor file(
        ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (!file.valid() || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return;
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return;
    // Still the file of that name: it was not renamed into place meanwhile.
    struct stat named {};
    if (::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino)
        ::unlinkat(dirFd, name, 0);
}

AtomicWriter::AtomicWriter(TreeFolders& folders) : folders_(folders) {
    beginRun({});
}

void AtomicWriter::beginRun(const std::string& root) {
    endRun();
    // Room for the folders a scan holds, the ones kept for lookups and everything else.
    constexpr rlim_t kept = 1024;
    struct rlimit limit {};
    std::size_t room = 0;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0)
        room = limit.rlim_cur == RLIM_INFINITY ? std::size_t{1} << 20
               : limit.rlim_cur > kept         ? static_cast<std::size_t>(limit.rlim_cur - kept)
                                               : 0;
    descriptorRoom_ = room;
    const std::lock_guard lock(runMutex_);
    runRoot_ = root.empty() || root.ends_with('/') ? root : root + "/";
}

void AtomicWriter::endRun() {
    const std::lock_guard lock(runMutex_);
    if (runFile_.valid()) ::unlinkat(runFolder_.get(), runFileName(temporaryKey_).c_str(), 0);
    runFile_.reset();
    runFolder_.reset();
    runRoot_.clear();
    runLockFailed_ = false;
}

std::optional<std::uint32_t> AtomicWriter::runDepthOf(const std::string& folder) {
    const std::lock_guard lock(runMutex_);
    if (runRoot_.empty() || !folder.starts_with(runRoot_)) return std::nullopt;
    std::uint64_t depth = 0;
    for (std::size_t at = runRoot_.size(); at < folder.size(); ++at)
        depth += folder[at] == '/';
    if (depth > 0xffffffffu) return std::nullopt;
    if (runFile_.valid()) return static_cast<std::uint32_t>(depth);
    if (runLockFailed_) return std::nullopt;
    runLockFailed_ = true; // unless it is taken below
    auto root = folders_.openToWrite(runRoot_);
    if (!root) return std::nullopt;
    const std::string name = runFileName(temporaryKey_);
    FileDescriptor file(::openat(root->get(), name.c_str(),
                                 O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid()) return std::nullopt;
    // A listing may hold it for a moment, taking it for a killed run's: waited for.
    while (::flock(file.get(), LOCK_EX) != 0)
        if (errno != EINTR) {
            ::unlinkat(root->get(), name.c_str(), 0);
            return std::nullopt;
        }
    runFolder_ = std::move(*root);
    runFile_ = std::move(file);
    runLockFailed_ = false;
    return static_cast<std::uint32_t>(depth);
}

bool AtomicWriter::holdDescriptors(int count) {
    const auto wanted = static_cast<std::size_t>(count);
    std::size_t held = heldDescriptors_.load();
    do {
        if (held + wanted > descriptorRoom_.load()) return false;
    } while (!heldDescriptors_.compare_exchange_weak(held, held + wanted));
    return true;
}

// One file of a replacement: its folder, and either a temporary file written and ready to be
// renamed, or a device or FIFO to be written into when the set is put in place.
struct AtomicWriter::StagedFile final : PendingFile {
    FileDescriptor dir; // invalid for a page waiting without it: then reached again by `folder`
    std::string folder;
    std::string leaf;
    std::string target; // the path, for messages
    std::string temporary;
    FileDescriptor lock; // holds the temporary file's lock while it exists, when it has one
    FileDescriptor direct;
    std::string_view bytes;
    bool unchanged = false;                // already holds the bytes
    std::optional<std::uint32_t> runDepth; // under the run's lock, this far below its root
    AtomicWriter* writer = nullptr;        // counts the descriptors a waiting page holds
    int heldDescriptors = 0;

    StagedFile() = default;
    StagedFile(StagedFile&&) = default;
    // A temporary file not put in place goes, on every way out (an exception included),
    // while its lock is still held.
    ~StagedFile() override {
        discard();
        letGo();
    }
    void discard() {
        if (!temporary.empty()) {
            if (dir.valid()) {
                ::unlinkat(dir.get(), temporary.c_str(), 0);
            } else if (writer != nullptr) {
                if (auto reached = writer->folders_.openToWrite(folder))
                    ::unlinkat(reached->get(), temporary.c_str(), 0);
            }
        }
        temporary.clear();
    }
    // Gives the descriptors back, once the file is put in place or gone.
    void letGo() {
        lock.reset();
        dir.reset();
        if (writer != nullptr && heldDescriptors > 0) writer->releaseDescriptors(heldDescriptors);
        heldDescriptors = 0;
    }
};

std::expected<bool, Failure> AtomicWriter::holdsExactly(const std::string& folder,
                                                        const std::string& leaf,
                                                        std::string_view bytes) {
    auto listing = folders_.openListing(folder);
    if (!listing) return std::unexpected(listing.error());
    return holdsExactlyIn(listing->get(), folder, leaf, bytes);
}

std::expected<bool, Failure> AtomicWriter::holdsExactlyIn(int dir, const std::string& folder,
                                                          const std::string& leaf,
                                                          std::string_view bytes) {
    if (hasBadLeafCharacters(leaf) || leaf.size() > NAME_MAX) return false;
    // Opened before it is looked at: the open file's status costs no second lookup of its name.
    FileDescriptor file(
        ::openat(dir, leaf.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    std::optional<struct stat> old;
    if (file.valid()) {
        struct stat info {};
        if (::fstat(file.get(), &info) == 0) old = info;
    } else if (errno == EACCES) {
        old = statNoFollow(dir, leaf); // a page we may not read may still be one we may not write
    }
    if (!old || !S_ISREG(old->st_mode)) return false;
    // Refused as replacing it would be, so a protected page stops a run whether it changed or not.
    if (auto writable = checkWritable(dir, leaf, old, folder + leaf); !writable)
        return std::unexpected(writable.error());
    return file.valid() && openFileHolds(file, *old, bytes);
}

std::expected<OwnFileState, Failure> AtomicWriter::compareOwnFileIn(int dir,
                                                                    const std::string& folder,
                                                                    const std::string& leaf,
                                                                    std::string_view bytes) {
    if (hasBadLeafCharacters(leaf) || leaf.size() > NAME_MAX) return OwnFileState::Differs;
    // One look at the open file answers what holdsForeignFile and holdsExactly would each ask.
    FileDescriptor file(
        ::openat(dir, leaf.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat info {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return OwnFileState::Differs;
    if (markStateOf(file.get()) == MarkState::Unmarked) return OwnFileState::Foreign;
    if (auto writable = checkWritable(dir, leaf, info, folder + leaf); !writable)
        return std::unexpected(writable.error());
    const bool same =
        static_cast<std::uint64_t>(info.st_size) == bytes.size() && readsAs(file, bytes);
    return same ? OwnFileState::Same : OwnFileState::Differs;
}

std::expected<void, Failure> AtomicWriter::stage(const FileWrite& file, ReplaceMode mode,
                                                 StagedFile& out, bool followed,
                                                 FileDescriptor dirGiven, bool listedWithout) {
    out.target = file.folder + file.leaf;
    out.leaf = file.leaf;
    out.bytes = file.bytes;
    if (hasBadLeafCharacters(file.leaf) || file.leaf.size() > NAME_MAX)
        return std::unexpected(badFileName(out.target));
    if (dirGiven.valid()) {
        out.dir = std::move(dirGiven);
    } else {
        // Synced writes sync the folder too, which a descriptor of the folder alone cannot.
        auto opened = mode == ReplaceMode::Sync ? folders_.openListing(file.folder)
                                                : folders_.openToWrite(file.folder);
        if (!opened) return std::unexpected(opened.error());
        out.dir = std::move(*opened);
    }
    const std::optional<struct stat> old =
        listedWithout ? std::nullopt : statNoFollow(out.dir.get(), out.leaf);
    if (old && S_ISDIR(old->st_mode))
        return std::unexpected(Failure{FailureKind::Other, out.target, EISDIR});
    if (mode == ReplaceMode::Sync) return stageUserFile(out, old, followed);
    if (mode == ReplaceMode::KeepIfSame) return stageUnlessSame(out, old);
    return stageReplacement(out, old);
}

std::expected<void, Failure> AtomicWriter::stageReplacement(StagedFile& out,
                                                            const std::optional<struct stat>& old) {
    // Whatever else lies at the name (a link, a FIFO) gives way to the new file.
    if (auto writable = checkWritable(out.dir.get(), out.leaf, old, out.target); !writable)
        return writable;
    return writeTemporary(out, old, false);
}

std::expected<void, Failure> AtomicWriter::stageUnlessSame(StagedFile& out,
                                                           const std::optional<struct stat>& old) {
    if (auto writable = checkWritable(out.dir.get(), out.leaf, old, out.target); !writable)
        return writable;
    if (old && S_ISREG(old->st_mode) &&
        static_cast<std::size_t>(old->st_size) == out.bytes.size() &&
        fileHolds(out.dir.get(), out.leaf, out.bytes)) {
        out.unchanged = true;
        return {};
    }
    return writeTemporary(out, old, false);
}

std::expected<void, Failure>
AtomicWriter::stageUserFile(StagedFile& out, const std::optional<struct stat>& old, bool followed) {
    if (!old) return writeTemporary(out, old, true);
    struct stat found = *old;
    if (S_ISLNK(found.st_mode)) {
        // A file the user names may be a link to where it really lives: replace that file
        // (or write into that device), never the link.
        struct stat target {};
        if (followed || ::fstatat(out.dir.get(), out.leaf.c_str(), &target, 0) != 0)
            return refused(out.target, "a link to no file");
        if (S_ISREG(target.st_mode)) return stageLinkedFile(out);
        found = target;
    }
    if (S_ISCHR(found.st_mode) || S_ISFIFO(found.st_mode)) return stageDevice(out);
    if (!S_ISREG(found.st_mode)) return refused(out.target, notFileDeviceOrFifo);
    if (auto writable = checkWritable(out.dir.get(), out.leaf, found, out.target); !writable)
        return writable;
    return writeTemporary(out, found, true);
}

std::expected<void, Failure> AtomicWriter::stageLinkedFile(StagedFile& out) {
    char* real = ::realpath(out.target.c_str(), nullptr);
    if (real == nullptr) return refused(out.target, "a link to no file");
    const SplitPath split = splitPath(real);
    std::free(real);
    return stage(FileWrite{split.folder, split.leaf, out.bytes}, ReplaceMode::Sync, out, true);
}

std::expected<void, Failure> AtomicWriter::stageDevice(StagedFile& out) {
    // A terminal, /dev/null or a pipe takes the bytes as they are; replacing it would put a
    // plain file where the system keeps a device. Not waiting for a FIFO reader.
    out.direct = FileDescriptor(
        ::openat(out.dir.get(), out.leaf.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!out.direct.valid()) {
        const int error = errno;
        if (error == ENXIO) return refused(out.target, "a FIFO that nothing reads");
        return std::unexpected(failureFromErrno(error, out.target));
    }
    struct stat opened {};
    if (::fstat(out.direct.get(), &opened) != 0 ||
        !(S_ISCHR(opened.st_mode) || S_ISFIFO(opened.st_mode)))
        return refused(out.target, notFileDeviceOrFifo);
    const int flags = ::fcntl(out.direct.get(), F_GETFL);
    if (flags >= 0) (void)::fcntl(out.direct.get(), F_SETFL, flags & ~O_NONBLOCK);
    return {};
}

std::expected<void, Failure>
AtomicWriter::writeTemporary(StagedFile& out, const std::optional<struct stat>& old, bool sync) {
    auto made = makeTemporary(out);
    if (!made) return std::unexpected(made.error());
    FileDescriptor temporary = std::move(*made);
    // Without a copy, the writing descriptor holds the lock until the file is renamed; under
    // the run's lock, nothing of it stays open.
    const bool copied = out.lock.valid() || out.runDepth.has_value();
    if (!copied) out.lock = std::move(temporary);
    const int fd = copied ? temporary.get() : out.lock.get();

    if (const int error = writeAll(fd, out.bytes); error != 0)
        return std::unexpected(failureFromErrno(error, out.target));
    if (auto kept = keepAccessOf(fd, old, out.target); !kept) return kept;
    if (!sync) markOwn(fd); // a page or listing, not a file the user named
    if (sync && ::fsync(fd) != 0) {
        const int error = errno;
        return std::unexpected(failureFromErrno(error, out.target));
    }
    if (copied && !temporary.close()) {
        const int error = errno;
        return std::unexpected(failureFromErrno(error, out.target));
    }
    return {};
}

std::expected<FileDescriptor, Failure> AtomicWriter::makeTemporary(StagedFile& out) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto made = tryTemporary(out);
        if (!made || made->valid()) return made;
    }
    out.temporary.clear();
    return std::unexpected(failureFromErrno(EEXIST, out.target));
}

std::uint64_t AtomicWriter::nextRandom() {
    const std::lock_guard lock(mutex_);
    return random_();
}

std::expected<FileDescriptor, Failure> AtomicWriter::tryRunTemporary(StagedFile& out) {
    const std::uint64_t random = nextRandom();
    out.temporary = runTemporaryName(temporaryKey_, random, *out.runDepth);
    FileDescriptor made(::openat(out.dir.get(), out.temporary.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (made.valid()) return made;
    const int error = errno;
    out.temporary.clear();
    if (error == EEXIST) return FileDescriptor();
    return std::unexpected(failureFromErrno(error, out.target));
}

std::expected<FileDescriptor, Failure> AtomicWriter::tryTemporary(StagedFile& out) {
    if (out.runDepth) return tryRunTemporary(out);
    const int dir = out.dir.get();
    const std::uint64_t random = nextRandom();
    out.temporary = temporaryName(temporaryKey_, random);
    FileDescriptor made(::openat(dir, out.temporary.c_str(),
                                 O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!made.valid()) {
        const int error = errno;
        if (error == EEXIST) return FileDescriptor();
        out.temporary.clear();
        return std::unexpected(failureFromErrno(error, out.target));
    }
    // The lock says the file is in use until it is renamed or removed. It is taken on the
    // writing descriptor (which file systems that emulate flock need). Where a close can
    // report a failed write, the writing descriptor is closed (and checked) before the
    // rename, so a copy keeps the lock; elsewhere the writing one keeps it. Another run
    // may have taken the file for stale, or somebody may hold a lock on it, in the moment
    // before: then this name is given up and another one tried, never waited for.
    // The descriptor names the file we made whatever became of its name, so one fstat,
    // after the lock, both identifies it and tells whether it was taken for stale.
    int error = 0;
    if (::flock(made.get(), LOCK_EX | LOCK_NB) != 0) error = errno;
    struct stat info {};
    const bool known = ::fstat(made.get(), &info) == 0;
    if (error == 0 && !known) error = errno;
    if (error == 0 && info.st_nlink == 0) error = ENOENT; // taken for stale meanwhile
    if (error == 0 && closeReports(info.st_dev, made.get())) {
        out.lock = FileDescriptor(::fcntl(made.get(), F_DUPFD_CLOEXEC, 0));
        if (!out.lock.valid()) error = errno;
    }
    if (error == 0) return made;
    // Still our file under that name: it goes.
    struct stat named {};
    if (known && ::fstatat(dir, out.temporary.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == info.st_dev && named.st_ino == info.st_ino)
        ::unlinkat(dir, out.temporary.c_str(), 0);
    if (error == EWOULDBLOCK || error == ENOENT) return FileDescriptor();
    out.temporary.clear();
    return std::unexpected(failureFromErrno(error, out.target));
}

std::expected<std::unique_ptr<PendingFile>, Failure>
AtomicWriter::writeBeside(const FileWrite& file, FileDescriptor dir, bool listedWithout) {
    auto staged = std::make_unique<StagedFile>();
    staged->runDepth = runDepthOf(file.folder);
    // A page locked itself holds its folder and its lock while it waits: refused past the
    // room for them, as the system would refuse descriptors.
    if (!staged->runDepth) {
        if (!holdDescriptors(2)) return std::unexpected(failureFromErrno(EMFILE, file.folder));
        staged->writer = this;
        staged->heldDescriptors = 2;
    }
    if (auto ready =
            stage(file, ReplaceMode::Replace, *staged, false, std::move(dir), listedWithout);
        !ready)
        return std::unexpected(ready.error());
    staged->bytes = {}; // the caller's, gone by the time the file is put in place
    if (staged->runDepth) {
        staged->writer = this;
        staged->folder = file.folder;
        // Its folder stays open for the rename while there is room for it.
        if (holdDescriptors(1))
            staged->heldDescriptors = 1;
        else
            staged->dir.reset();
    }
    return staged;
}

std::expected<void, Failure> AtomicWriter::putInPlace(PendingFile& pending) {
    // Any writer's staged file holds all its rename needs; anything else holds none of it.
    auto* file = dynamic_cast<StagedFile*>(&pending);
    if (file == nullptr) return std::unexpected(foreignPendingFile());
    if (!file->dir.valid()) {
        auto reached = folders_.openToWrite(file->folder);
        if (!reached) return std::unexpected(reached.error());
        file->dir = std::move(*reached);
    }
    if (::renameat(file->dir.get(), file->temporary.c_str(), file->dir.get(), file->leaf.c_str()) !=
        0) {
        const int error = errno;
        file->discard();
        file->letGo();
        return std::unexpected(failureFromErrno(error, file->target));
    }
    file->temporary.clear();
    file->letGo();
    return {};
}

bool AtomicWriter::readyToPlace(PendingFile& pending) {
    auto* file = dynamic_cast<StagedFile*>(&pending);
    if (file == nullptr || file->temporary.empty()) return false;
    if (!file->dir.valid()) {
        auto reached = folders_.openToWrite(file->folder);
        if (!reached) return false;
        file->dir = std::move(*reached);
        return true;
    }
    struct stat info {};
    return ::fstatat(file->dir.get(), file->temporary.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

namespace {

// The identity of the regular file `leaf` of the folder open at `dir` when it carries the
// program's mark.
std::optional<std::pair<dev_t, ino_t>> marked(int dir, const std::string& leaf) {
    if (hasBadLeafCharacters(leaf) || leaf.size() > NAME_MAX) return std::nullopt;
    FileDescriptor file(
        ::openat(dir, leaf.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat info {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        !hasOwnMark(file.get()))
        return std::nullopt;
    return std::pair{info.st_dev, info.st_ino};
}

} // namespace

bool AtomicWriter::holdsOwnFile(const std::string& folder, const std::string& leaf) {
    auto dir = folders_.openListing(folder);
    return dir && marked(dir->get(), leaf).has_value();
}

bool AtomicWriter::holdsForeignFile(const std::string& folder, const std::string& leaf) {
    auto dir = folders_.openListing(folder);
    if (!dir || hasBadLeafCharacters(leaf) || leaf.size() > NAME_MAX) return false;
    FileDescriptor file(
        ::openat(dir->get(), leaf.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat info {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return markStateOf(file.get()) == MarkState::Unmarked;
}

std::expected<bool, Failure> AtomicWriter::removeOwnFile(const std::string& folder,
                                                         const std::string& leaf) {
    auto dir = folders_.openToWrite(folder);
    if (!dir) return std::unexpected(dir.error());
    const auto checked = marked(dir->get(), leaf);
    if (!checked) return false;
    // The name may be given to another file between the check and the removal: it is moved
    // aside first, and what was moved is removed only when it is the file checked.
    const std::uint64_t random = nextRandom();
    // Not a temporary file's name: were the file moved back refused, a later run's cleaning
    // of stale temporary files must not take it.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(random));
    const std::string aside = std::string(".brevlane-removing-") + hex;
    if (::renameat2(dir->get(), leaf.c_str(), dir->get(), aside.c_str(), RENAME_NOREPLACE) != 0) {
        const int error = errno;
        return std::unexpected(failureFromErrno(error, folder + leaf));
    }
    struct stat moved {};
    if (::fstatat(dir->get(), aside.c_str(), &moved, AT_SYMLINK_NOFOLLOW) != 0 ||
        moved.st_dev != checked->first || moved.st_ino != checked->second) {
        (void)::renameat2(dir->get(), aside.c_str(), dir->get(), leaf.c_str(), RENAME_NOREPLACE);
        return false;
    }
    if (::unlinkat(dir->get(), aside.c_str(), 0) != 0) {
        const int error = errno;
        (void)::renameat2(dir->get(), aside.c_str(), dir->get(), leaf.c_str(), RENAME_NOREPLACE);
        return std::unexpected(failureFromErrno(error, folder + leaf));
    }
    return true;
}

bool AtomicWriter::isOwnTemporary(std::string_view name) const {
    return temporaryNameKey(name) == temporaryKey_ ||
           (isRunFileName(name) && name == runFileName(temporaryKey_));
}

std::expected<void, Failure> AtomicWriter::replaceFiles(const std::vector<FileWrite>& files,
                                                        ReplaceMode mode) {
    std::vector<StagedFile> staged(files.size());
    const auto discard = [&](std::size_t from) {
        for (std::size_t i = from; i < staged.size(); ++i)
            staged[i].discard();
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (auto ready = stage(files[i], mode, staged[i], false); !ready) {
            discard(0);
            return ready;
        }
    }
    for (std::size_t i = 0; i < staged.size(); ++i) {
        StagedFile& file = staged[i];
        if (file.direct.valid()) {
            if (const int error = writeAll(file.direct.get(), file.bytes); error != 0) {
                discard(i + 1);
                return std::unexpected(failureFromErrno(error, file.target));
            }
            continue;
        }
        if (file.unchanged) continue;
        if (::renameat(file.dir.get(), file.temporary.c_str(), file.dir.get(), file.leaf.c_str()) !=
            0) {
            const int error = errno;
            discard(i);
            return std::unexpected(failureFromErrno(error, file.target));
        }
        file.temporary.clear();
        file.lock.reset();
        if (mode == ReplaceMode::Sync) (void)::fsync(file.dir.get());
    }
    return {};
}

} // namespace brevlane
