#include "platform/PosixFileSystem.h"

#include "platform/FileDescriptor.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace brevlane {

namespace {

constexpr unsigned metadataMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_BTIME | STATX_MTIME;

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

std::expected<DirHandle, Failure> listingOf(FileDescriptor fd, const std::string& folder) {
    DIR* dir = ::fdopendir(fd.get());
    if (dir == nullptr) return std::unexpected(failureFromErrno(errno, folder));
    (void)fd.release();
    return DirHandle(dir);
}

// "/a/b/" as "/a/" and "b"; nothing for the root or a path with "." or ".." at its end.
std::optional<std::pair<std::string_view, std::string_view>>
parentAndName(std::string_view folder) {
    if (folder.size() < 2 || !folder.ends_with('/')) return std::nullopt;
    const auto slash = folder.rfind('/', folder.size() - 2);
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view name = folder.substr(slash + 1, folder.size() - slash - 2);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    return std::pair{folder.substr(0, slash + 1), name};
}

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

std::int64_t creationTime(const struct statx& info) {
    return (info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec : info.stx_mtime.tv_sec;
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
    if (!described && errno == ENOENT) return;
    Entry& entry = entries.emplace_back();
    entry.name = name;
    if (!described) {
        entry.unreadable = EntryProblem{failureKindOf(errno), errno};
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

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Whether the file holds `bytes` and nothing else; any doubt answers no.
bool holdsExactly(int dirFd, const std::string& leaf, std::string_view bytes) {
    FileDescriptor file(::openat(dirFd, leaf.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!file.valid()) return false;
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

} // namespace

void PosixFileSystem::keepOpenFolders(bool keep) {
    keepFolders_ = keep;
    if (!keep) keptFolders_.clear();
}

std::expected<FileDescriptor, Failure> PosixFileSystem::openFolder(const std::string& folder) {
    const auto kept = [&](std::string_view path) -> const FileDescriptor* {
        for (auto it = keptFolders_.rbegin(); it != keptFolders_.rend(); ++it)
            if (it->path == path) return &it->fd;
        return nullptr;
    };
    FileDescriptor fd;
    if (const FileDescriptor* same = kept(folder)) {
        // A new open, not a copy: a copy would share its reading position with other listings.
        fd = FileDescriptor(::openat(same->get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    } else if (const auto split = parentAndName(folder); split && kept(split->first)) {
        // The walk opens a folder's parent just before it: a lookup of one name, however deep.
        fd = FileDescriptor(::openat(kept(split->first)->get(), std::string(split->second).c_str(),
                                     O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    } else {
        fd = FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (!fd.valid()) return std::unexpected(failureFromErrno(errno, folder));
    if (keepFolders_ && !kept(folder)) {
        FileDescriptor copy(::openat(fd.get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (copy.valid()) {
            if (keptFolders_.size() == keptFolderLimit) keptFolders_.pop_front();
            keptFolders_.push_back(OpenFolder{folder, std::move(copy)});
        }
    }
    return fd;
}

std::expected<FolderEntries, Failure> PosixFileSystem::readFolder(const std::string& folder) {
    auto fd = openFolder(folder);
    if (!fd) return std::unexpected(fd.error());
    auto dir = listingOf(std::move(*fd), folder);
    if (!dir) return std::unexpected(dir.error());
    const int dirFd = ::dirfd(dir->get());
    FolderEntries entries;
    errno = 0;
    while (const dirent* item = ::readdir(dir->get())) {
        if (!isDotOrDotDot(item->d_name)) addEntry(entries, dirFd, item->d_name, item->d_type);
        errno = 0;
    }
    if (errno != 0) return std::unexpected(failureFromErrno(errno, folder));
    sortForListing(entries);
    return entries;
}

std::expected<std::vector<std::string>, Failure>
PosixFileSystem::listSubfolders(const std::string& folder) {
    auto fd = openFolder(folder);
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
    if (errno != 0) return std::unexpected(failureFromErrno(errno, folder));
    sortForListing(names);
    return names;
}

bool PosixFileSystem::fileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::expected<std::string, Failure> PosixFileSystem::readFile(const std::string& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) return std::unexpected(failureFromErrno(errno, path));
    std::string content;
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(failureFromErrno(errno, path));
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

std::expected<void, Failure> PosixFileSystem::replaceFile(const std::string& folder,
                                                          const std::string& leaf,
                                                          std::string_view bytes,
                                                          ReplaceMode mode) {
    const std::string target = folder + leaf;
    if (hasBadLeafCharacters(leaf) || leaf.size() > NAME_MAX)
        return std::unexpected(badFileName(target));

    auto opened = openFolder(folder);
    if (!opened) return std::unexpected(opened.error());
    FileDescriptor dir = std::move(*opened);

    // The read-only check comes first, so a protected page stops the run with nothing written.
    struct stat old {};
    const bool existed = ::fstatat(dir.get(), leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (existed) {
        if (S_ISDIR(old.st_mode))
            return std::unexpected(Failure{FailureKind::Other, target, EISDIR});
        const bool noWriteBit = S_ISREG(old.st_mode) && (old.st_mode & 0222) == 0;
        const bool denied = S_ISREG(old.st_mode) &&
                            ::faccessat(dir.get(), leaf.c_str(), W_OK, AT_EACCESS) != 0 &&
                            (errno == EACCES || errno == EPERM || errno == EROFS);
        if (noWriteBit || denied)
            return std::unexpected(
                Failure{FailureKind::PermissionDenied, target, noWriteBit ? EACCES : errno});
    }

    if (mode == ReplaceMode::KeepIfSame && existed && S_ISREG(old.st_mode) &&
        static_cast<std::size_t>(old.st_size) == bytes.size() &&
        holdsExactly(dir.get(), leaf, bytes))
        return {};

    std::string temporary;
    FileDescriptor file;
    for (int attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
        temporary = ".brevlane-" + std::to_string(::getpid()) + "-" +
                    std::to_string(++temporaryCounter_) + ".tmp";
        file = FileDescriptor(
            ::openat(dir.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!file.valid() && errno != EEXIST)
            return std::unexpected(failureFromErrno(errno, target));
    }
    if (!file.valid()) return std::unexpected(failureFromErrno(EEXIST, target));

    const auto fail = [&](int error) {
        file.reset();
        ::unlinkat(dir.get(), temporary.c_str(), 0);
        return std::unexpected(failureFromErrno(error, target));
    };
    if (!writeAll(file.get(), bytes)) return fail(errno);
    if (existed && S_ISREG(old.st_mode)) {
        // The page keeps the permissions and, where we may set it, the owner of the file it
        // replaces, so a web server that could read the old page can read the new one.
        // The owner first: changing it may clear mode bits.
        if (::geteuid() == 0) (void)::fchown(file.get(), old.st_uid, old.st_gid);
        if (::fchmod(file.get(), old.st_mode & 07777) != 0) return fail(errno);
    }
    if (mode == ReplaceMode::Sync && ::fsync(file.get()) != 0) return fail(errno);
    if (!file.close()) return fail(errno);
    if (::renameat(dir.get(), temporary.c_str(), dir.get(), leaf.c_str()) != 0) return fail(errno);
    if (mode == ReplaceMode::Sync) (void)::fsync(dir.get());
    return {};
}

} // namespace brevlane
