#include "core/platform/PosixFileSystem.h"

#include "core/platform/CreationTime.h"
#include "core/platform/FileDescriptor.h"
#include "core/platform/TemporaryName.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace brevlane {

namespace {

constexpr unsigned metadataMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_BTIME | STATX_MTIME;

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

std::expected<DirHandle, Failure> listingOf(FileDescriptor fd, const std::string& folder) {
    DIR* dir = ::fdopendir(fd.get());
    if (dir == nullptr) {
        const int error = errno;
        return std::unexpected(failureFromErrno(error, folder));
    }
    (void)fd.release();
    return DirHandle(dir);
}

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void fillFrom(const struct statx& info, Entry& entry) {
    const auto type = info.stx_mode & S_IFMT;
    entry.kind = type == S_IFDIR   ? EntryKind::Folder
                 : type == S_IFREG ? EntryKind::File
                                   : EntryKind::Other;
    entry.size = info.stx_size;
    entry.created = creationTime(info);
}

// Adds the entry `name` to `entries`, unless it vanished. One statx for a plain entry; a link
// costs a second one, for its target.
void addEntry(FolderEntries& entries, int dirFd, const char* name, unsigned char direntType) {
    struct statx info {};
    const int flags = AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT;
    const bool described = ::statx(dirFd, name, flags, metadataMask, &info) == 0;
    const int error = described ? 0 : errno;
    if (!described && error == ENOENT) return;
    Entry& entry = entries.emplace_back();
    entry.name = name;
    if (!described) {
        entry.unreadable = EntryProblem{failureKindOf(error), error};
        entry.kind = direntType == DT_DIR ? EntryKind::Folder : EntryKind::File;
        return;
    }
    if (S_ISLNK(info.stx_mode)) {
        entry.isLink = true;
        struct statx target {};
        if (::statx(dirFd, name, AT_STATX_SYNC_AS_STAT, metadataMask, &target) == 0) {
            fillFrom(target, entry);
            return;
        }
    }
    fillFrom(info, entry);
}

bool hasBadLeafCharacters(const std::string& leaf) {
    return leaf.empty() || leaf == "." || leaf == ".." ||
           leaf.find_first_of(std::string_view("/\0", 2)) != std::string::npos;
}

Failure badFileName(std::string path) {
    return Failure{FailureKind::BadFileName, std::move(path), ENAMETOOLONG};
}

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

// Whether the file holds `bytes` and nothing else; any doubt answers no. Only a regular file
// is read: whatever else sits at the name (a FIFO, a device) is never opened for long.
bool holdsExactly(int dirFd, const std::string& leaf, std::string_view bytes) {
    FileDescriptor file(
        ::openat(dirFd, leaf.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!file.valid()) return false;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) != bytes.size())
        return false;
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

// One folder below `dirFd`, never through a link: openat2 refuses links at once; where the
// kernel lacks it, O_NOFOLLOW with O_DIRECTORY refuses a link as not a folder.
int openChildFolder(int dirFd, const std::string& name) {
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
    const long fd = ::syscall(SYS_openat2, dirFd, name.c_str(), &how, sizeof how);
    if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
    return ::openat(dirFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

ListedType listedType(unsigned char direntType) {
    switch (direntType) {
    case DT_UNKNOWN:
        return ListedType::Unknown;
    case DT_DIR:
        return ListedType::Folder;
    case DT_REG:
        return ListedType::File;
    case DT_LNK:
        return ListedType::Link;
    default:
        return ListedType::Other;
    }
}

// Removes a temporary file of this program that no writer holds any more (one a killed run
// left behind). A writer holds an exclusive lock on its temporary file from the moment it made
// it until it is renamed or removed, so a free lock on a file of that name means its writer
// has gone, whatever process or PID namespace it ran in.
void removeIfStale(int dirFd, const char* name) {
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

} // namespace

void PosixFileSystem::enterTree(const std::string& root) {
    const std::lock_guard lock(mutex_);
    kept_.clear();
    inTree_ = true;
    root_ = root.ends_with('/') ? root : root + "/";
    rootFd_ = openRoot();
}

FileDescriptor PosixFileSystem::openRoot() const {
    if (heldFd_.valid() && root_ == heldRoot_)
        return FileDescriptor(::fcntl(heldFd_.get(), F_DUPFD_CLOEXEC, 0));
    return FileDescriptor(::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

std::expected<void, Failure> PosixFileSystem::holdTree(const std::string& root) {
    const std::lock_guard lock(mutex_);
    heldRoot_ = root.ends_with('/') ? root : root + "/";
    heldFd_ = FileDescriptor(::open(heldRoot_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!heldFd_.valid()) {
        const int error = errno;
        const std::string folder = std::exchange(heldRoot_, std::string());
        return std::unexpected(failureFromErrno(error, folder));
    }
    return {};
}

void PosixFileSystem::releaseTree() {
    const std::lock_guard lock(mutex_);
    heldRoot_.clear();
    heldFd_.reset();
}

std::expected<FileDescriptor, Failure> PosixFileSystem::openFolder(const std::string& folder) {
    const std::lock_guard lock(mutex_);
    auto ref = folderRef(folder);
    if (!ref) return std::unexpected(ref.error());
    if (ref->owned.valid()) return std::move(ref->owned);
    // The kept descriptor may be closed by the next lookup: the caller gets its own.
    FileDescriptor own(::fcntl(ref->fd, F_DUPFD_CLOEXEC, 0));
    if (!own.valid()) {
        const int error = errno;
        return std::unexpected(failureFromErrno(error, folder));
    }
    return own;
}

void PosixFileSystem::leaveTree() {
    const std::lock_guard lock(mutex_);
    inTree_ = false;
    root_.clear();
    rootFd_.reset();
    kept_.clear();
}

int PosixFileSystem::keep(std::string path, FileDescriptor fd) {
    if (kept_.size() >= keptFolderLimit) {
        auto oldest = kept_.begin();
        for (auto it = kept_.begin(); it != kept_.end(); ++it)
            if (it->second.lastUse < oldest->second.lastUse) oldest = it;
        kept_.erase(oldest);
    }
    const int raw = fd.get();
    kept_.insert_or_assign(std::move(path), KeptFolder{std::move(fd), ++useCounter_});
    return raw;
}

std::expected<int, Failure> PosixFileSystem::reachInTree(const std::string& folder) {
    if (!rootFd_.valid()) {
        rootFd_ = openRoot();
        if (!rootFd_.valid()) {
            const int error = errno;
            return std::unexpected(failureFromErrno(error, folder));
        }
    }
    // The nearest kept folder at or above `folder`: usually the folder itself or its parent.
    std::size_t reached = folder.size();
    int base = rootFd_.get();
    while (reached > root_.size()) {
        const auto found = kept_.find(std::string_view(folder).substr(0, reached));
        if (found != kept_.end()) {
            found->second.lastUse = ++useCounter_;
            base = found->second.fd.get();
            break;
        }
        reached = folder.rfind('/', reached - 2) + 1;
    }
    if (reached < root_.size()) reached = root_.size();
    while (reached < folder.size()) {
        const auto slash = folder.find('/', reached);
        const std::string name = folder.substr(reached, slash - reached);
        if (name.empty() || name == "." || name == "..")
            return std::unexpected(Failure{FailureKind::BadFileName, folder, EINVAL});
        FileDescriptor next(openChildFolder(base, name));
        if (!next.valid()) {
            const int error = errno;
            // A folder that turned into a link, or into anything but a folder, is gone as far
            // as this tree is concerned.
            if (error == ELOOP || error == ENOTDIR || error == EXDEV)
                return std::unexpected(Failure{FailureKind::PathNotFound, folder, error});
            return std::unexpected(failureFromErrno(error, folder));
        }
        reached = slash + 1;
        base = keep(folder.substr(0, reached), std::move(next));
    }
    return base;
}

std::expected<PosixFileSystem::FolderRef, Failure>
PosixFileSystem::folderRef(const std::string& folder) {
    FolderRef ref;
    if (inTree_ && folder.starts_with(root_)) {
        auto reached = reachInTree(folder.ends_with('/') ? folder : folder + "/");
        if (!reached) return std::unexpected(reached.error());
        ref.fd = *reached;
        return ref;
    }
    // Outside a tree, a folder the user names is taken as the system resolves it.
    ref.owned = FileDescriptor(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!ref.owned.valid()) {
        const int error = errno;
        return std::unexpected(failureFromErrno(error, folder));
    }
    ref.fd = ref.owned.get();
    return ref;
}

std::expected<FileDescriptor, Failure> PosixFileSystem::openListing(const std::string& folder) {
    // The kept folders change with every lookup; a descriptor of our own outlives them.
    const std::lock_guard lock(mutex_);
    auto ref = folderRef(folder);
    if (!ref) return std::unexpected(ref.error());
    // A new open, not a copy: a copy would share its reading position with other listings.
    FileDescriptor fd(::openat(ref->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        const int error = errno;
        return std::unexpected(failureFromErrno(error, folder));
    }
    return fd;
}

std::expected<FolderEntries, Failure> PosixFileSystem::readFolder(const std::string& folder) {
    auto fd = openListing(folder);
    if (!fd) return std::unexpected(fd.error());
    auto dir = listingOf(std::move(*fd), folder);
    if (!dir) return std::unexpected(dir.error());
    const int dirFd = ::dirfd(dir->get());
    FolderEntries entries;
    errno = 0;
    while (const dirent* item = ::readdir(dir->get())) {
        if (isDotOrDotDot(item->d_name)) {
        } else if (isTemporaryName(item->d_name)) {
            // Another run's file in the making, or one a killed run left behind.
            if (inTree_) removeIfStale(dirFd, item->d_name);
        } else {
            addEntry(entries, dirFd, item->d_name, item->d_type);
        }
        errno = 0;
    }
    if (const int error = errno; error != 0)
        return std::unexpected(failureFromErrno(error, folder));
    sortForListing(entries);
    return entries;
}

std::expected<std::optional<Entry>, Failure> PosixFileSystem::readEntry(const std::string& folder,
                                                                        const std::string& leaf) {
    if (hasBadLeafCharacters(leaf)) return std::unexpected(badFileName(folder + leaf));
    FileDescriptor base;
    {
        // A kept descriptor may be closed by another thread's lookup: use a copy of our own.
        const std::lock_guard lock(mutex_);
        auto ref = folderRef(folder);
        if (!ref) return std::unexpected(ref.error());
        base = ref->owned.valid() ? std::move(ref->owned)
                                  : FileDescriptor(::fcntl(ref->fd, F_DUPFD_CLOEXEC, 0));
    }
    if (!base.valid()) {
        const int error = errno;
        return std::unexpected(failureFromErrno(error, folder));
    }
    FolderEntries found;
    addEntry(found, base.get(), leaf.c_str(), DT_UNKNOWN);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

std::expected<std::vector<ListedName>, Failure>
PosixFileSystem::listNames(const std::string& folder) {
    auto fd = openListing(folder);
    if (!fd) return std::unexpected(fd.error());
    auto dir = listingOf(std::move(*fd), folder);
    if (!dir) return std::unexpected(dir.error());
    std::vector<ListedName> names;
    errno = 0;
    while (const dirent* item = ::readdir(dir->get())) {
        // The same names readFolder keeps: no temporary file of this program.
        if (!isDotOrDotDot(item->d_name) && !isTemporaryName(item->d_name))
            names.push_back(ListedName{item->d_name, listedType(item->d_type)});
        errno = 0;
    }
    if (const int error = errno; error != 0)
        return std::unexpected(failureFromErrno(error, folder));
    sortForListing(names);
    return names;
}

std::expected<std::vector<std::string>, Failure>
PosixFileSystem::listSubfolders(const std::string& folder) {
    auto fd = openListing(folder);
    if (!fd) return std::unexpected(fd.error());
    auto dir = listingOf(std::move(*fd), folder);
    if (!dir) return std::unexpected(dir.error());
    const int dirFd = ::dirfd(dir->get());
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* item = ::readdir(dir->get())) {
        if (isDotOrDotDot(item->d_name)) continue;
        bool folderEntry = item->d_type == DT_DIR;
        if (item->d_type == DT_UNKNOWN) {
            struct stat info {};
            folderEntry = ::fstatat(dirFd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISDIR(info.st_mode);
        }
        if (folderEntry) names.emplace_back(item->d_name);
        errno = 0;
    }
    if (const int error = errno; error != 0)
        return std::unexpected(failureFromErrno(error, folder));
    sortForListing(names);
    return names;
}

bool PosixFileSystem::fileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::expected<std::string, Failure> PosixFileSystem::readFile(const std::string& path) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.valid()) {
        const int error = errno;
        return std::unexpected(failureFromErrno(error, path));
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        const int error = errno;
        return std::unexpected(failureFromErrno(error, path));
    }
    const auto tooLarge = [&] {
        return std::unexpected(
            Failure{FailureKind::Other, path, EFBIG,
                    "larger than " + std::to_string(readFileLimit >> 20) + " MiB"});
    };
    if (!S_ISREG(info.st_mode))
        return std::unexpected(Failure{FailureKind::Other, path, EINVAL, "not a regular file"});
    if (static_cast<std::uint64_t>(info.st_size) > readFileLimit) return tooLarge();
    std::string content;
    content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            const int error = errno;
            if (error == EINTR) continue;
            return std::unexpected(failureFromErrno(error, path));
        }
        if (got == 0) break;
        // The file may grow while it is read.
        if (content.size() + static_cast<std::size_t>(got) > readFileLimit) return tooLarge();
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

SplitPath splitPath(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {"./", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// One file of a replacement: its folder, and either a temporary file written and ready to be
// renamed, or a device or FIFO to be written into when the set is put in place.
struct PosixFileSystem::StagedFile {
    FileDescriptor dir;
    std::string leaf;
    std::string target; // the path, for messages
    std::string temporary;
    FileDescriptor lock; // holds the temporary file's lock while it exists
    FileDescriptor direct;
    std::string_view bytes;
    bool unchanged = false; // already holds the bytes

    StagedFile() = default;
    StagedFile(StagedFile&&) = default;
    // A temporary file not put in place goes, on every way out (an exception included),
    // while its lock is still held.
    ~StagedFile() { discard(); }
    void discard() {
        if (!temporary.empty() && dir.valid()) ::unlinkat(dir.get(), temporary.c_str(), 0);
        temporary.clear();
    }
};

std::expected<void, Failure> PosixFileSystem::stage(const FileWrite& file, ReplaceMode mode,
                                                    StagedFile& out, bool followed) {
    out.target = file.folder + file.leaf;
    out.leaf = file.leaf;
    out.bytes = file.bytes;
    if (hasBadLeafCharacters(file.leaf) || file.leaf.size() > NAME_MAX)
        return std::unexpected(badFileName(out.target));

    auto listing = openListing(file.folder);
    if (!listing) return std::unexpected(listing.error());
    out.dir = std::move(*listing);
    const int dir = out.dir.get();
    const char* leaf = file.leaf.c_str();
    const auto refuse = [&](std::string detail) {
        return std::unexpected(Failure{FailureKind::Other, out.target, EINVAL, std::move(detail)});
    };

    // The read-only check comes first, so a protected page stops the run with nothing written.
    struct stat old {};
    const bool existed = ::fstatat(dir, leaf, &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (existed) {
        if (S_ISDIR(old.st_mode))
            return std::unexpected(Failure{FailureKind::Other, out.target, EISDIR});
        if (mode == ReplaceMode::Sync && S_ISLNK(old.st_mode)) {
            // A file the user names may be a link to where it really lives: replace that file
            // (or write into that device), never the link.
            struct stat target {};
            if (followed || ::fstatat(dir, leaf, &target, 0) != 0)
                return refuse("a link to no file");
            if (S_ISREG(target.st_mode)) {
                char* real = ::realpath(out.target.c_str(), nullptr);
                if (real == nullptr) return refuse("a link to no file");
                const SplitPath split = splitPath(real);
                std::free(real);
                return stage(FileWrite{split.folder, split.leaf, file.bytes}, mode, out, true);
            }
            if (!S_ISCHR(target.st_mode) && !S_ISFIFO(target.st_mode))
                return refuse("not a regular file, character device or FIFO");
            old = target;
        }
        if (mode == ReplaceMode::Sync && (S_ISCHR(old.st_mode) || S_ISFIFO(old.st_mode))) {
            // A terminal, /dev/null or a pipe takes the bytes as they are; replacing it would
            // put a plain file where the system keeps a device. Not waiting for a FIFO reader.
            out.direct =
                FileDescriptor(::openat(dir, leaf, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
            if (!out.direct.valid()) {
                const int error = errno;
                if (error == ENXIO) return refuse("a FIFO that nothing reads");
                return std::unexpected(failureFromErrno(error, out.target));
            }
            struct stat opened {};
            if (::fstat(out.direct.get(), &opened) != 0 ||
                !(S_ISCHR(opened.st_mode) || S_ISFIFO(opened.st_mode)))
                return refuse("not a regular file, character device or FIFO");
            const int flags = ::fcntl(out.direct.get(), F_GETFL);
            if (flags >= 0) (void)::fcntl(out.direct.get(), F_SETFL, flags & ~O_NONBLOCK);
            return {};
        }
        if (mode == ReplaceMode::Sync && !S_ISREG(old.st_mode))
            return refuse("not a regular file, character device or FIFO");
        const bool noWriteBit = S_ISREG(old.st_mode) && (old.st_mode & 0222) == 0;
        int denial = 0;
        if (S_ISREG(old.st_mode) && ::faccessat(dir, leaf, W_OK, AT_EACCESS) != 0) {
            const int error = errno;
            if (error == EACCES || error == EPERM || error == EROFS) denial = error;
        }
        if (noWriteBit || denial != 0)
            return std::unexpected(
                Failure{FailureKind::PermissionDenied, out.target, noWriteBit ? EACCES : denial});
    }

    if (mode == ReplaceMode::KeepIfSame && existed && S_ISREG(old.st_mode) &&
        static_cast<std::size_t>(old.st_size) == file.bytes.size() &&
        holdsExactly(dir, file.leaf, file.bytes)) {
        out.unchanged = true;
        return {};
    }

    FileDescriptor temporary;
    for (int attempt = 0; attempt < 100 && !temporary.valid(); ++attempt) {
        std::uint64_t random = 0;
        {
            const std::lock_guard lock(mutex_);
            random = random_();
        }
        out.temporary = temporaryName(temporaryKey_, random);
        temporary = FileDescriptor(::openat(
            dir, out.temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!temporary.valid()) {
            const int error = errno;
            if (error != EEXIST) {
                out.temporary.clear();
                return std::unexpected(failureFromErrno(error, out.target));
            }
            continue;
        }
        // The lock says the file is in use until it is renamed or removed. A second
        // descriptor holds it, since the writing one is closed (and checked) before the
        // rename. Another run may have taken the file for stale in the moment before the
        // lock: then it is gone, and another name is tried.
        out.lock = FileDescriptor(
            ::openat(dir, out.temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat made {};
        if (!out.lock.valid() || ::flock(out.lock.get(), LOCK_EX) != 0 ||
            ::fstat(temporary.get(), &made) != 0 || made.st_nlink == 0) {
            out.lock.reset();
            temporary.reset();
        }
    }
    if (!temporary.valid()) {
        out.temporary.clear();
        return std::unexpected(failureFromErrno(EEXIST, out.target));
    }

    if (const int error = writeAll(temporary.get(), file.bytes); error != 0)
        return std::unexpected(failureFromErrno(error, out.target));
    if (existed && S_ISREG(old.st_mode)) {
        // The file keeps the permissions and, where we may set it, the owner of the file it
        // replaces, so a web server that could read the old page can read the new one.
        // The owner first: changing it may clear mode bits.
        // Where it cannot be set, the file keeps ours and the mode below still applies.
        if (::geteuid() == 0 && ::fchown(temporary.get(), old.st_uid, old.st_gid) != 0) {
        }
        if (::fchmod(temporary.get(), old.st_mode & 07777) != 0) {
            const int error = errno;
            return std::unexpected(failureFromErrno(error, out.target));
        }
    }
    if (mode == ReplaceMode::Sync && ::fsync(temporary.get()) != 0) {
        const int error = errno;
        return std::unexpected(failureFromErrno(error, out.target));
    }
    if (!temporary.close()) {
        const int error = errno;
        return std::unexpected(failureFromErrno(error, out.target));
    }
    return {};
}

bool PosixFileSystem::isOwnTemporary(std::string_view name) const {
    return temporaryNameKey(name) == temporaryKey_;
}

std::expected<void, Failure> PosixFileSystem::replaceFiles(const std::vector<FileWrite>& files,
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
