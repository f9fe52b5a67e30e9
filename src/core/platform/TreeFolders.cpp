#include "core/platform/TreeFolders.h"

#include "core/platform/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace brevlane {

std::expected<FileDescriptor, Failure> TreeFolders::openBeneath(int dirFd, const std::string& name,
                                                                int access,
                                                                const std::string& folder) {
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos)
        return std::unexpected(Failure{FailureKind::BadFileName, folder, EINVAL});
    open_how how{};
    how.flags = static_cast<std::uint64_t>(access | O_DIRECTORY | O_CLOEXEC);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
    long fd = ::syscall(SYS_openat2, dirFd, name.c_str(), &how, sizeof how);
    if (fd < 0 && errno == ENOSYS)
        fd = ::openat(dirFd, name.c_str(), access | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) return FileDescriptor(static_cast<int>(fd));
    const int error = errno;
    // A folder that turned into a link, or into anything but a folder, is gone as far as the
    // tree is concerned.
    if (error == ELOOP || error == ENOTDIR || error == EXDEV)
        return std::unexpected(Failure{FailureKind::PathNotFound, folder, error});
    return std::unexpected(failureFromErrno(error, folder));
}

void TreeFolders::enter(const std::string& root) {
    const std::lock_guard lock(mutex_);
    kept_.clear();
    inTree_ = true;
    root_ = root.ends_with('/') ? root : root + "/";
    rootFd_ = openRoot();
}

FileDescriptor TreeFolders::openRoot() const {
    if (heldFd_.valid() && root_ == heldRoot_)
        return FileDescriptor(::fcntl(heldFd_.get(), F_DUPFD_CLOEXEC, 0));
    return FileDescriptor(::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

std::expected<void, Failure> TreeFolders::hold(const std::string& root) {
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

std::expected<FileDescriptor, Failure> TreeFolders::openToWrite(const std::string& folder) {
    {
        const std::lock_guard lock(mutex_);
        const std::string path = folder.ends_with('/') ? folder : folder + "/";
        if (inTree_ && path.starts_with(root_) && path.size() > root_.size()) {
            // Opened from its parent and not kept: one call, where keeping it would cost a
            // copy and a close more. A folder's subfolders keep it when they are reached.
            const SplitPath split = splitPath(path.substr(0, path.size() - 1));
            auto parent = reachInTree(split.folder);
            if (!parent) return std::unexpected(parent.error());
            return openBeneath(*parent, split.leaf, O_PATH, folder);
        }
    }
    return openFolder(folder);
}

std::expected<FileDescriptor, Failure> TreeFolders::openFolder(const std::string& folder) {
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

void TreeFolders::leave() {
    const std::lock_guard lock(mutex_);
    inTree_ = false;
    root_.clear();
    rootFd_.reset();
    kept_.clear();
}

int TreeFolders::keep(std::string path, FileDescriptor fd) {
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

std::expected<int, Failure> TreeFolders::reachInTree(const std::string& folder) {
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
        auto next = openBeneath(base, folder.substr(reached, slash - reached), O_PATH, folder);
        if (!next) return std::unexpected(next.error());
        reached = slash + 1;
        base = keep(folder.substr(0, reached), std::move(*next));
    }
    return base;
}

std::expected<TreeFolders::FolderRef, Failure> TreeFolders::folderRef(const std::string& folder) {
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

std::expected<FileDescriptor, Failure> TreeFolders::openListing(const std::string& folder) {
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

} // namespace brevlane
