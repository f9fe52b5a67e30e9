#pragma once

#include "platform/Entry.h"
#include "platform/Failure.h"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace brevlane {

enum class ReplaceMode {
    Replace,    // atomic replacement
    KeepIfSame, // the same, but a file that already holds exactly these bytes is left untouched,
                // so repeated runs keep web caches valid; for pages
    Sync,       // also flushed to disk before the rename: for files the user keeps
};

// What the program does to the disk, and nothing more. Folder paths end with "/".
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Every entry of the folder except "." and "..", with metadata, in listing order. Entries
    // that vanish while being read are left out; an entry whose metadata cannot be read for
    // another reason is kept with `unreadable` set.
    virtual std::expected<FolderEntries, Failure> readFolder(const std::string& folder) = 0;

    // The names of the folder's subfolders that the walk enters (no links), in listing order.
    virtual std::expected<std::vector<std::string>, Failure>
    listSubfolders(const std::string& folder) = 0;

    // Whether `path` names a file (following links); folders are not files.
    virtual bool fileExists(const std::string& path) = 0;

    // The whole content of the file at `path`.
    virtual std::expected<std::string, Failure> readFile(const std::string& path) = 0;

    // While on, the file system may keep the folders it opens open, to reach their subfolders
    // by name instead of resolving every full path from the root again. A run switches it on
    // for its own length only: what is kept could go stale once the run is over.
    virtual void keepOpenFolders(bool keep) { (void)keep; }

    // Puts `bytes` into folder + leaf as one whole file, replacing a file of that name so that
    // readers see the old file or the new one, never a part. A leaf that is empty, "." or "..",
    // or holds "/" or NUL is a bad file name; an existing file without any write permission
    // bit is refused as permission denied, before anything is written or compared.
    virtual std::expected<void, Failure> replaceFile(const std::string& folder,
                                                     const std::string& leaf,
                                                     std::string_view bytes, ReplaceMode mode) = 0;
};

// A file path as the folder that holds it (ending with "/"; "./" for a bare name) and its leaf.
struct SplitPath {
    std::string folder;
    std::string leaf;
};
SplitPath splitPath(const std::string& path);

} // namespace brevlane
