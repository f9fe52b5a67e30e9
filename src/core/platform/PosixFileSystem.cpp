#include "core/platform/PosixFileSystem.h"

#include "core/platform/CreationTime.h"
#include "core/platform/FileDescriptor.h"
#include "core/platform/LeafName.h"
#include "core/platform/TemporaryName.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace brevlane {

namespace {

constexpr unsigned metadataMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_BTIME | STATX_MTIME;
// The rest of a file's stamp (FileStamp): the same call answers it at no extra cost.
constexpr unsigned stampMask = STATX_INO | STATX_CTIME;

// Calls `visit(name, type)` for each name of the folder open as `fd`, straight from the
// system: a DIR stream would cost a fstat and two fcntl calls more per folder. Returns 0, or
// the error that ended the listing.
template <typename Visit> int forEachName(const FileDescriptor& fd, Visit&& visit) {
    alignas(8) char buffer[32768];
    while (true) {
        const ssize_t got = ::getdents64(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) return 0;
        for (ssize_t at = 0; at < got;) {
            const auto* item = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += item->d_reclen;
            visit(static_cast<const char*>(item->d_name), item->d_type);
        }
    }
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
    entry.modified = modificationTime(info);
    constexpr unsigned stamp = STATX_SIZE | STATX_MTIME | stampMask;
    entry.stamped = entry.kind == EntryKind::File && (info.stx_mask & stamp) == stamp;
    if (!entry.stamped) return;
    // As stat(2) gives st_dev, so a stamp read here equals one read from a descriptor.
    entry.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    entry.inode = info.stx_ino;
    entry.modifiedNanoseconds = info.stx_mtime.tv_nsec;
    entry.changed = info.stx_ctime.tv_sec;
    entry.changedNanoseconds = info.stx_ctime.tv_nsec;
}

// Adds the entry `name` to `entries`, unless it vanished. One statx for a plain entry; a link
// costs a second one, for its target.
void addEntry(FolderEntries& entries, int dirFd, const char* name, unsigned char direntType) {
    struct statx info {};
    const int flags = AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT;
    const bool described = ::statx(dirFd, name, flags, metadataMask | stampMask, &info) == 0;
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
        if (::statx(dirFd, name, AT_STATX_SYNC_AS_STAT, metadataMask, &target) == 0)
            fillFrom(target, entry);
        else
            entry.kind = EntryKind::BrokenLink; // a row of its own, not a failure of the run
        entry.stamped = false; // the target's stamp, which no digest of the link's name may use
        return;
    }
    fillFrom(info, entry);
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

} // namespace

void PosixFileSystem::enterTree(const std::string& root) {
    folders_.enter(root);
    writer_.beginRun(root);
}

void PosixFileSystem::leaveTree() {
    writer_.endRun();
    folders_.leave();
}

std::expected<void, Failure> PosixFileSystem::holdTree(const std::string& root) {
    return folders_.hold(root);
}

std::expected<FileDescriptor, Failure> PosixFileSystem::openFolder(const std::string& folder) {
    return folders_.openFolder(folder);
}

namespace {

// A folder held open from its read; `inTree` as the folder calls of a tree treat it.
struct PosixHeldFolder final : HeldFolder {
    PosixHeldFolder(const PosixFileSystem* o, FileDescriptor d, bool t)
        : owner(o), fd(std::move(d)), inTree(t) {}
    const PosixFileSystem* owner; // the file system that read it
    FileDescriptor fd;
    bool inTree;
};

// `held` as this file system read it, or nothing for a folder of another kind or of another
// file system (whose tree and confinement are its own): such a folder is reached by its path.
const PosixHeldFolder* heldHere(const HeldFolder* held, const PosixFileSystem* self) {
    const auto* posix = dynamic_cast<const PosixHeldFolder*>(held);
    return posix != nullptr && posix->owner == self ? posix : nullptr;
}
PosixHeldFolder* heldHere(HeldFolder* held, const PosixFileSystem* self) {
    return const_cast<PosixHeldFolder*>(heldHere(static_cast<const HeldFolder*>(held), self));
}

} // namespace

std::expected<FolderEntries, Failure>
PosixFileSystem::listOpen(const FileDescriptor& fd, const std::string& folder, bool inTree) {
    const int dirFd = fd.get();
    FolderEntries entries;
    const int error = forEachName(fd, [&](const char* name, unsigned char type) {
        if (isDotOrDotDot(name)) {
        } else if (isTemporaryName(name)) {
            // Another run's file in the making, or one a killed run left behind; only inside
            // a run's tree: a folder the user names is not cleaned up.
            if (inTree) AtomicWriter::removeIfStale(dirFd, name);
        } else if (!isRunFileName(name)) {
            addEntry(entries, dirFd, name, type);
        }
    });
    if (error != 0) return std::unexpected(failureFromErrno(error, folder));
    sortForListing(entries);
    return entries;
}

std::expected<FolderEntries, Failure> PosixFileSystem::readFolder(const std::string& folder) {
    auto fd = folders_.openListing(folder);
    if (!fd) return std::unexpected(fd.error());
    return listOpen(*fd, folder, folders_.inTree(folder));
}

std::expected<HeldListing, Failure> PosixFileSystem::readAndHold(const std::string& folder,
                                                                 const HeldFolder* parent) {
    FileDescriptor fd;
    bool inTree = false;
    if (const PosixHeldFolder* above = heldHere(parent, this)) {
        // Its last name: the folder path without its final "/", split as a file's.
        const std::string name =
            splitPath(folder.ends_with('/') ? folder.substr(0, folder.size() - 1) : folder).leaf;
        auto opened = TreeFolders::openBeneath(above->fd.get(), name, O_RDONLY, folder);
        if (!opened) return std::unexpected(opened.error());
        fd = std::move(*opened);
        inTree = above->inTree;
    } else {
        auto opened = folders_.openListing(folder);
        if (!opened) return std::unexpected(opened.error());
        fd = std::move(*opened);
        inTree = folders_.inTree(folder);
    }
    if (listings_ != nullptr) listings_->opened(folder, fd.get());
    auto entries = listOpen(fd, folder, inTree);
    if (!entries) return std::unexpected(entries.error());
    if (listings_ != nullptr) listings_->listed(folder, *entries);
    return HeldListing{std::move(*entries),
                       std::make_unique<PosixHeldFolder>(this, std::move(fd), inTree)};
}

std::expected<std::optional<Entry>, Failure> PosixFileSystem::readEntry(const std::string& folder,
                                                                        const std::string& leaf) {
    if (hasBadLeafCharacters(leaf)) return std::unexpected(badFileName(folder + leaf));
    auto base = folders_.openFolder(folder);
    if (!base) return std::unexpected(base.error());
    FolderEntries found;
    addEntry(found, base->get(), leaf.c_str(), DT_UNKNOWN);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

std::expected<std::optional<Entry>, Failure>
PosixFileSystem::readEntryIn(int held, const std::string& folder, const std::string& leaf) {
    if (held < 0) return readEntry(folder, leaf);
    if (hasBadLeafCharacters(leaf)) return std::unexpected(badFileName(folder + leaf));
    FolderEntries found;
    addEntry(found, held, leaf.c_str(), DT_UNKNOWN);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

std::expected<std::vector<ListedName>, Failure>
PosixFileSystem::listNames(const std::string& folder) {
    auto fd = folders_.openListing(folder);
    if (!fd) return std::unexpected(fd.error());
    std::vector<ListedName> names;
    const int error = forEachName(*fd, [&](const char* name, unsigned char type) {
        // The same names readFolder keeps: no temporary file of this program.
        if (!isDotOrDotDot(name) && !isTemporaryName(name) && !isRunFileName(name))
            names.push_back(ListedName{name, listedType(type)});
    });
    if (error != 0) return std::unexpected(failureFromErrno(error, folder));
    sortForListing(names);
    return names;
}

std::expected<std::vector<std::string>, Failure>
PosixFileSystem::listSubfolders(const std::string& folder) {
    auto fd = folders_.openListing(folder);
    if (!fd) return std::unexpected(fd.error());
    const int dirFd = fd->get();
    std::vector<std::string> names;
    const int error = forEachName(*fd, [&](const char* name, unsigned char type) {
        if (isDotOrDotDot(name)) return;
        bool folderEntry = type == DT_DIR;
        if (type == DT_UNKNOWN) {
            struct stat info {};
            folderEntry =
                ::fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        if (folderEntry) names.emplace_back(name);
    });
    if (error != 0) return std::unexpected(failureFromErrno(error, folder));
    sortForListing(names);
    return names;
}

bool PosixFileSystem::fileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

namespace {

// The status of the regular file just opened as `file` (from `path`), or why it cannot be read.
std::expected<struct stat, Failure> regularFileStatus(const FileDescriptor& file,
                                                      const std::string& path) {
    struct stat info {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0) {
        const int error = errno;
        return std::unexpected(failureFromErrno(error, path));
    }
    if (!S_ISREG(info.st_mode))
        return std::unexpected(Failure{FailureKind::Other, path, EINVAL, "not a regular file"});
    return info;
}

} // namespace

std::expected<std::string, Failure> PosixFileSystem::readFile(const std::string& path) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    const auto info = regularFileStatus(file, path);
    if (!info) return std::unexpected(info.error());
    const auto tooLarge = [&] {
        return std::unexpected(
            Failure{FailureKind::Other, path, EFBIG,
                    "larger than " + std::to_string(readFileLimit >> 20) + " MiB"});
    };
    if (static_cast<std::uint64_t>(info->st_size) > readFileLimit) return tooLarge();
    std::string content;
    content.reserve(static_cast<std::size_t>(info->st_size));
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

std::expected<std::string, Failure> PosixFileSystem::readFileIn(const std::string& folder,
                                                                const std::string& leaf,
                                                                const HeldFolder* held,
                                                                std::uint64_t limit) {
    const std::string path = folder + leaf;
    if (hasBadLeafCharacters(leaf)) return std::unexpected(badFileName(path));
    FileDescriptor base;
    int dirFd = -1;
    if (const PosixHeldFolder* own = heldHere(held, this)) {
        dirFd = own->fd.get();
    } else {
        auto opened = folders_.openFolder(folder);
        if (!opened) return std::unexpected(opened.error());
        base = std::move(*opened);
        dirFd = base.get();
    }
    // O_NOFOLLOW: a name swapped for a link since it was listed is refused, not followed out
    // of the tree; O_NONBLOCK: a FIFO swapped in does not wait for a writer.
    FileDescriptor file(
        ::openat(dirFd, leaf.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY));
    const auto info = regularFileStatus(file, path);
    if (!info) return std::unexpected(info.error());
    const std::uint64_t wanted = std::min<std::uint64_t>(limit, readFileLimit) + 1;
    std::string content;
    content.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(info->st_size), wanted)));
    char buffer[65536];
    while (content.size() < wanted) {
        const std::size_t room = static_cast<std::size_t>(
            std::min<std::uint64_t>(sizeof buffer, wanted - content.size()));
        const ssize_t got = ::read(file.get(), buffer, room);
        if (got < 0) {
            const int error = errno;
            if (error == EINTR) continue;
            return std::unexpected(failureFromErrno(error, path));
        }
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

SplitPath splitPath(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {"./", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::expected<void, Failure> PosixFileSystem::replaceFiles(const std::vector<FileWrite>& files,
                                                           ReplaceMode mode) {
    return writer_.replaceFiles(files, mode);
}

std::expected<bool, Failure> PosixFileSystem::holdsExactly(const std::string& folder,
                                                           const std::string& leaf,
                                                           std::string_view bytes) {
    return writer_.holdsExactly(folder, leaf, bytes);
}

std::expected<bool, Failure> PosixFileSystem::holdsExactlyIn(const HeldFolder& held,
                                                             const std::string& folder,
                                                             const std::string& leaf,
                                                             std::string_view bytes) {
    if (const PosixHeldFolder* own = heldHere(&held, this))
        return AtomicWriter::holdsExactlyIn(own->fd.get(), folder, leaf, bytes);
    return writer_.holdsExactly(folder, leaf, bytes);
}

std::expected<OwnFileState, Failure> PosixFileSystem::compareOwnFile(const HeldFolder* held,
                                                                     const std::string& folder,
                                                                     const std::string& leaf,
                                                                     std::string_view bytes) {
    if (const PosixHeldFolder* own = heldHere(held, this))
        return AtomicWriter::compareOwnFileIn(own->fd.get(), folder, leaf, bytes);
    auto dir = folders_.openListing(folder);
    if (!dir) return std::unexpected(dir.error());
    return AtomicWriter::compareOwnFileIn(dir->get(), folder, leaf, bytes);
}

std::expected<std::unique_ptr<PendingFile>, Failure>
PosixFileSystem::writeBeside(const std::string& folder, const std::string& leaf,
                             std::string_view bytes, std::unique_ptr<HeldFolder> held,
                             bool listedWithout) {
    FileDescriptor dir;
    if (PosixHeldFolder* own = heldHere(held.get(), this)) dir = std::move(own->fd);
    return writer_.writeBeside(FileWrite{folder, leaf, bytes}, std::move(dir), listedWithout);
}

std::expected<void, Failure> PosixFileSystem::putInPlace(PendingFile& file) {
    return writer_.putInPlace(file);
}

std::size_t PosixFileSystem::pendingRoom() const {
    return AtomicWriter::pendingRoom;
}

bool PosixFileSystem::isOwnTemporary(std::string_view name) const {
    return writer_.isOwnTemporary(name);
}

} // namespace brevlane
