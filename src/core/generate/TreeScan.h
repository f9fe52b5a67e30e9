#pragma once

#include "core/platform/FileSystem.h"

#include <atomic>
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

    static constexpr std::uint32_t noFailure = UINT32_MAX;

    // A folder of the tree, found at its place in `Result::folders`: the root first, every
    // folder after its parent. Names, not paths, so a deep tree costs a name per folder; a
    // failure is kept apart, since few folders have one.
    struct Folder {
        std::uint32_t parent = noParent;
        std::string name; // the root's whole path, ending with "/"
        std::uint64_t bytes = 0;
        std::uint32_t failure = noFailure; // in `Result::failures`
    };
    struct Result {
        std::vector<Folder> folders;
        std::vector<Failure> failures;

        std::expected<std::uint64_t, Failure> sizeOf(std::size_t folder) const {
            const Folder& found = folders[folder];
            if (found.failure != noFailure) return std::unexpected(failures[found.failure]);
            return found.bytes;
        }
    };
    // Called once for each folder read, with its place and path, on any of the threads.
    using OnRead = std::function<void(std::uint32_t folder, const std::string& path,
                                      const FolderEntries& entries)>;

    // Called for each folder read, after `OnRead`: drops the entries that neither count nor
    // are entered (the publishing rules).
    using Filter = std::function<void(const std::string& path, FolderEntries& entries)>;

    // When `cancel` turns true, the scan ends early; its totals are then not whole.
    static Result run(FileSystem& fs, const std::string& root, unsigned jobs, const OnRead& onRead,
                      const std::atomic<bool>* cancel = nullptr, const Filter& filter = {});
};

} // namespace brevlane
