#pragma once

#include "core/platform/FileStamp.h"
#include "core/platform/FileSystem.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace brevlane {

// The SHA-256 digests of a folder's files, each as 64 lower-case hex digits, by name.
using FileDigests = std::unordered_map<std::string, std::string>;

// The digest of the file `name`: none without digests, or for a file that has none.
inline const std::string* digestOf(const FileDigests* digests, const std::string& name) {
    if (digests == nullptr) return nullptr;
    const auto found = digests->find(name);
    return found == digests->end() ? nullptr : &found->second;
}

// What hashing one folder's files gave.
struct FolderSums {
    FileDigests digests; // the files that could be hashed; a file that could not has none
    std::string text;    // their SHA256SUMS lines, in the order the names were asked for
};

// A file whose digest is asked for: its name in the folder, and its stamp as the folder's
// listing read it, when the listing read one.
struct FileToSum {
    std::string name;
    std::optional<FileStamp> listed = std::nullopt;
};

// Hashes the files a run publishes checksums for. The page engine stays free of hashing: the
// walks and watch mode hand it what this answers. `sumsOf` may be called from several threads
// at once.
class FolderHashing {
public:
    virtual ~FolderHashing() = default;

    // The digests of the regular files `files` of `folder` (a path ending with "/"), held as
    // `held` from its read when it is; a file that changes while it is read, or cannot be
    // read, is left out rather than given a wrong digest.
    virtual FolderSums sumsOf(const std::string& folder, const HeldFolder* held,
                              std::span<const FileToSum> files) = 0;

    // A new round of hashing starts at `nowSeconds` (seconds since the epoch), as each update
    // of watch mode does: files changed since the last round may be remembered now.
    virtual void startRound(std::int64_t nowSeconds) { (void)nowSeconds; }
};

} // namespace brevlane
