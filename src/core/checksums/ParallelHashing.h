#pragma once

#include "core/checksums/DigestCache.h"
#include "core/checksums/FileHasher.h"
#include "core/platform/Failure.h"

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace brevlane {

// A file to hash: a name in the folder open as `folder`. The descriptor stays the caller's and
// must stay open until `hashFiles` returns.
struct FileToHash {
    int folder = -1;
    std::string name;
};

struct ParallelHashOptions {
    // Threads hashing at once, the calling thread among them; 0 counts as 1. Default: 1.
    std::size_t threads = 1;
    // How each file is read; an `afterRead` given here is called from every thread.
    // Default: HashOptions' defaults.
    HashOptions perFile = {};
};

// Hashes `files` as FileHasher::hashAt does, through `cache` when given, on
// `options.threads` threads; the answers come in the order of `files`. A worker's exception
// (memory ran out) stops the others and is rethrown here once all have ended.
std::vector<std::expected<HashedFile, Failure>> hashFiles(std::span<const FileToHash> files,
                                                          DigestCache* cache,
                                                          const ParallelHashOptions& options);

} // namespace brevlane
