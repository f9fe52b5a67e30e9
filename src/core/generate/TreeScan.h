#pragma once

#include "platform/FileSystem.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace brevlane {

// Reads a folder and every folder below it once, on several threads, and totals the size of
// each: the regular files inside it at any depth, following no link. A folder whose size
// cannot be known gets the failure a depth-first count in listing order meets first, so the
// outcome does not depend on the threads.
class TreeScan {
public:
    static constexpr std::uint32_t noParent = UINT32_MAX;

    // A folder of the tree, found at its place in the vector `run` returns: the root first,
    // every folder after its parent. Names, not paths, so a deep tree costs a name per folder.
    struct Folder {
        std::uint32_t parent = noParent;
        std::string name; // the root's whole path, ending with "/"
        std::expected<std::uint64_t, Failure> size;
    };
    // Called once for each folder read, with its place and path, on any of the threads.
    using OnRead = std::function<void(std::uint32_t folder, const std::string& path,
                                      const FolderEntries& entries)>;

    static std::vector<Folder> run(FileSystem& fs, const std::string& root, unsigned jobs,
                                   const OnRead& onRead);
};

} // namespace brevlane
