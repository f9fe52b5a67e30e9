#pragma once

#include "core/platform/Failure.h"
#include "core/platform/FileDescriptor.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace brevlane {

// A folder as the system knows it, whatever path leads to it.
struct FolderIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};

std::expected<FolderIdentity, Failure> identityOf(int folder);

struct CacheFolderOptions {
    // The top folder of the tree the run publishes: a cache folder at or below it is
    // refused, since the web server would serve the cache. Default: none.
    std::optional<FolderIdentity> publishedTop;
};

// The digest cache's folder, held open: every cache file is opened relative to it.
class CacheFolder {
public:
    CacheFolder(FileDescriptor folder, std::string path)
        : folder_(std::move(folder)), path_(std::move(path)) {}

    int fd() const { return folder_.get(); }
    const std::string& path() const { return path_; }

private:
    FileDescriptor folder_;
    std::string path_;
};

// Opens the cache folder `path` (an absolute path), making it and any folder missing above it
// with mode 0700. Refused: a last component that is a symbolic link, a folder another user
// owns (its entries could be forged), and a folder inside `options.publishedTop`. A folder of
// this user that others may read or write is narrowed to 0700.
std::expected<CacheFolder, Failure> openCacheFolder(const std::string& path,
                                                    const CacheFolderOptions& options);

} // namespace brevlane
