#pragma once

#include "core/platform/FileSystem.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace brevlane::testing {

// An in-memory tree with chosen dates and sizes, for pages whose every byte a test knows.
// Paths are absolute and written without a final "/".
class FakeFileSystem final : public FileSystem {
public:
    struct Node {
        bool folder = false;
        std::uint64_t size = 0;
        std::int64_t created = 0;
        std::optional<std::int64_t> modified = std::nullopt; // the creation date when not set
        bool readOnly = false;
        bool denied = false; // a folder that cannot be read; a file whose metadata cannot be
        bool link = false;   // a symbolic link, to a folder when `folder` is set
        std::string content;
    };

    FakeFileSystem() = default;
    // A copy is a tree of its own, with its own lock.
    FakeFileSystem(const FakeFileSystem& other);
    FakeFileSystem& operator=(const FakeFileSystem& other);

    void addFolder(const std::string& path, std::int64_t created = 0);
    void addFile(const std::string& path, std::uint64_t size, std::int64_t created = 0);
    // Takes away the file or folder at `path`, with everything below it.
    void remove(const std::string& path);
    Node& node(const std::string& path) { return nodes_.at(path); }
    bool has(const std::string& path) const { return nodes_.contains(path); }
    const std::string& content(const std::string& path) const { return nodes_.at(path).content; }
    // How often the folder was listed with metadata, by readFolder or listSubfolders.
    int readFolderCalls(const std::string& folder) const;
    // How often its names alone were listed.
    int listNamesCalls(const std::string& folder) const;

    std::expected<FolderEntries, Failure> readFolder(const std::string& folder) override;
    std::expected<std::vector<ListedName>, Failure> listNames(const std::string& folder) override;
    std::expected<std::vector<std::string>, Failure>
    listSubfolders(const std::string& folder) override;
    bool fileExists(const std::string& path) override;
    std::expected<std::string, Failure> readFile(const std::string& path) override;
    std::expected<void, Failure> replaceFiles(const std::vector<FileWrite>& files,
                                              ReplaceMode mode) override;
    std::expected<bool, Failure> holdsExactly(const std::string& folder, const std::string& leaf,
                                              std::string_view bytes) override;

    // Called at each readFolder (and so listSubfolders), on the thread that lists, before
    // anything is read; not copied with the tree.
    std::function<void(const std::string&)> onList;

    // When set, the next replaceFiles fails with it, before any file changes.
    std::optional<Failure> writeFailure;

private:
    std::expected<FolderEntries, Failure> entriesOf(const std::string& self,
                                                    const std::string& folder);

    mutable std::mutex mutex_; // folders may be read from several threads
    std::map<std::string, Node> nodes_;
    std::map<std::string, int> readFolderCalls_;
    std::map<std::string, int> listNamesCalls_;
};

} // namespace brevlane::testing
