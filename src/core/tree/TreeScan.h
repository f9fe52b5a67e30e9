#pragma once

#include "core/platform/FileSystem.h"

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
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

    // The newest time of a folder that lists nothing that counts.
    static constexpr std::int64_t noTime = INT64_MIN;

    // The most folders held open from their read until they are finished; deeper, folders are
    // reached by their paths.
    static constexpr std::size_t heldFolderLimit = 256;

    // A folder of the tree, found at its place in `Result::folders`: the root first, every
    // folder after its parent. Names, not paths, so a deep tree costs a name per folder; a
    // failure is kept apart, since few folders have one.
    struct Folder {
        std::uint32_t parent = noParent;
        std::string name; // the root's whole path, ending with "/"
        std::uint64_t bytes = 0;
        std::uint32_t failure = noFailure; // in `Result::failures`
        bool readFailed = false;           // `failure` is then why it could not be read
        // The newest modification time of what it lists at any depth, the run's own files left
        // out: the time a page shows as the folder's. `noTime` when it lists nothing else.
        std::int64_t newest = noTime;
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
    // A folder whose subtree is read whole, with its totals known but for what the callback
    // adds: its entries, and the sizes of its subfolders in listing order.
    struct Finished {
        std::uint32_t folder;
        const std::string& path;
        FolderEntries& entries;
        std::span<const std::expected<std::uint64_t, Failure>> subfolderSizes;
        // Their newest times, in the same order.
        std::span<const std::int64_t> subfolderNewest;
        // The folder as its read left it open, where the file system keeps folders open; the
        // callback may take it.
        std::unique_ptr<HeldFolder>& held;
    };
    // Called once for each folder that could be read, when it and every folder below it have
    // been read (so deepest first), on the thread that read the last of them; returns what
    // the folder's own size changes by (a file written into it, say), modulo 2^64. A folder's
    // entries are kept from its read until then.
    using OnFinished = std::function<std::uint64_t(const Finished& folder)>;

    // Called just before a folder is read, with its path, on the thread that reads it.
    using BeforeRead = std::function<void(const std::string& path)>;

    // Called for each folder read: drops the entries that neither count nor
    // are entered (the publishing rules).
    using Filter = std::function<void(const std::string& path, FolderEntries& entries)>;

    struct Options {
        // Threads that read, the calling one included. Default: 1.
        unsigned jobs = 1;
        // When it turns true, the scan ends early; its totals are then not whole. Default: none.
        const std::atomic<bool>* cancel = nullptr;
        // Default: none.
        OnFinished onFinished = nullptr;
        // Default: none.
        BeforeRead beforeRead = nullptr;
        // Default: every entry counts and every folder is entered.
        Filter filter = nullptr;
        // What cannot be read counts nothing in the totals above it, which are then known;
        // a folder that cannot be read keeps its own failure. Default: a failure below a
        // folder is its size's failure.
        bool pastUnreadable = false;
        // Names of the run's own files, which count in no folder's newest time. Default: none.
        std::vector<std::string> ownFiles = {};
    };

    static Result run(FileSystem& fs, const std::string& root, const Options& options);
    static Result run(FileSystem& fs, const std::string& root);
};

} // namespace brevlane
