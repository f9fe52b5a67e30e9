#include "FakeFileSystem.h"

#include <utility>

namespace brevlane::testing {

namespace {
std::string withoutSlash(const std::string& folder) {
    return folder.size() > 1 && folder.ends_with('/') ? folder.substr(0, folder.size() - 1)
                                                      : folder;
}
std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}
} // namespace

FakeFileSystem::FakeFileSystem(const FakeFileSystem& other) : FileSystem(other) {
    *this = other;
}

FakeFileSystem& FakeFileSystem::operator=(const FakeFileSystem& other) {
    if (this == &other) return *this;
    const std::scoped_lock lock(mutex_, other.mutex_);
    writeFailure = other.writeFailure;
    nodes_ = other.nodes_;
    readFolderCalls_ = other.readFolderCalls_;
    listNamesCalls_ = other.listNamesCalls_;
    return *this;
}

void FakeFileSystem::addFolder(const std::string& path, std::int64_t created) {
    nodes_[path] = Node{.folder = true, .size = 4096, .created = created, .content = {}};
}

void FakeFileSystem::addFile(const std::string& path, std::uint64_t size, std::int64_t created) {
    nodes_[path] = Node{.folder = false, .size = size, .created = created, .content = {}};
}

void FakeFileSystem::remove(const std::string& path) {
    const std::lock_guard lock(mutex_);
    std::erase_if(nodes_, [&](const auto& item) {
        return item.first == path || item.first.starts_with(path + "/");
    });
}

int FakeFileSystem::readFolderCalls(const std::string& folder) const {
    const std::lock_guard lock(mutex_);
    const auto found = readFolderCalls_.find(withoutSlash(folder));
    return found == readFolderCalls_.end() ? 0 : found->second;
}

int FakeFileSystem::listNamesCalls(const std::string& folder) const {
    const std::lock_guard lock(mutex_);
    const auto found = listNamesCalls_.find(withoutSlash(folder));
    return found == listNamesCalls_.end() ? 0 : found->second;
}

std::expected<FolderEntries, Failure> FakeFileSystem::readFolder(const std::string& folder) {
    if (onList) onList(folder);
    const std::lock_guard lock(mutex_);
    const std::string self = withoutSlash(folder);
    ++readFolderCalls_[self];
    return entriesOf(self, folder);
}

std::expected<std::vector<ListedName>, Failure>
FakeFileSystem::listNames(const std::string& folder) {
    const std::lock_guard lock(mutex_);
    const std::string self = withoutSlash(folder);
    ++listNamesCalls_[self];
    auto entries = entriesOf(self, folder);
    if (!entries) return std::unexpected(entries.error());
    std::vector<ListedName> names;
    for (const Entry& entry : *entries)
        names.push_back(ListedName{entry.name, listedTypeOf(entry)});
    return names;
}

std::expected<FolderEntries, Failure> FakeFileSystem::entriesOf(const std::string& self,
                                                                const std::string& folder) {
    const auto found = nodes_.find(self);
    if (found == nodes_.end() || !found->second.folder)
        return std::unexpected(Failure{FailureKind::PathNotFound, folder, 2});
    if (found->second.denied)
        return std::unexpected(Failure{FailureKind::PermissionDenied, folder, 13});
    FolderEntries entries;
    for (const auto& [path, node] : nodes_) {
        if (path == self || parentOf(path) != self) continue;
        Entry entry;
        entry.name = path.substr(self == "/" ? 1 : self.size() + 1);
        entry.kind = node.folder ? EntryKind::Folder : EntryKind::File;
        entry.size = node.size;
        entry.created = node.created;
        entry.modified = node.modified.value_or(node.created);
        entry.isLink = node.link;
        if (node.denied && !node.folder)
            entry.unreadable = EntryProblem{FailureKind::PermissionDenied, 13};
        entries.push_back(std::move(entry));
    }
    sortForListing(entries);
    return entries;
}

std::expected<std::vector<std::string>, Failure>
FakeFileSystem::listSubfolders(const std::string& folder) {
    auto entries = readFolder(folder);
    if (!entries) return std::unexpected(entries.error());
    std::vector<std::string> names;
    for (const Entry& entry : *entries)
        if (entry.isRealFolder()) names.push_back(entry.name);
    return names;
}

bool FakeFileSystem::fileExists(const std::string& path) {
    const std::lock_guard lock(mutex_);
    const auto found = nodes_.find(path);
    return found != nodes_.end() && !found->second.folder;
}

std::expected<std::string, Failure> FakeFileSystem::readFile(const std::string& path) {
    const std::lock_guard lock(mutex_);
    const auto found = nodes_.find(path);
    if (found == nodes_.end() || found->second.folder)
        return std::unexpected(Failure{FailureKind::PathNotFound, path, 2});
    if (found->second.denied)
        return std::unexpected(Failure{FailureKind::PermissionDenied, path, 13});
    return found->second.content;
}

std::expected<void, Failure> FakeFileSystem::replaceFiles(const std::vector<FileWrite>& files,
                                                          ReplaceMode) {
    const std::lock_guard lock(mutex_);
    if (writeFailure) return std::unexpected(*std::exchange(writeFailure, std::nullopt));
    const auto pathOf = [](const FileWrite& file) {
        const std::string self = withoutSlash(file.folder);
        return (self == "/" ? "" : self) + "/" + file.leaf;
    };
    // Every file is checked before any changes, as the real one does.
    for (const FileWrite& file : files) {
        const std::string path = pathOf(file);
        const std::string& leaf = file.leaf;
        if (leaf.empty() || leaf == "." || leaf == ".." || leaf.find('/') != std::string::npos)
            return std::unexpected(Failure{FailureKind::BadFileName, path, 0});
        if (!nodes_.contains(withoutSlash(file.folder)))
            return std::unexpected(Failure{FailureKind::PathNotFound, file.folder, 2});
        const auto found = nodes_.find(path);
        if (found != nodes_.end() && found->second.readOnly)
            return std::unexpected(Failure{FailureKind::PermissionDenied, path, 13});
    }
    for (const FileWrite& file : files) {
        Node& node = nodes_[pathOf(file)];
        node.content = std::string(file.bytes);
        node.size = file.bytes.size();
        node.created = 0;
        node.modified.reset();
    }
    return {};
}

std::expected<bool, Failure> FakeFileSystem::holdsExactly(const std::string& folder,
                                                          const std::string& leaf,
                                                          std::string_view bytes) {
    const std::lock_guard lock(mutex_);
    const std::string self = withoutSlash(folder);
    const auto found = nodes_.find((self == "/" ? "" : self) + "/" + leaf);
    if (found == nodes_.end() || found->second.folder || found->second.link) return false;
    if (found->second.readOnly)
        return std::unexpected(Failure{FailureKind::PermissionDenied, folder + leaf, 13});
    return found->second.content == bytes;
}

} // namespace brevlane::testing
