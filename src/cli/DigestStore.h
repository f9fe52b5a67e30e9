#pragma once

#include "cli/OutputStream.h"
#include "core/checksums/CacheFolder.h"
#include "core/checksums/CacheLocation.h"
#include "core/checksums/DigestCache.h"
#include "core/checksums/LocalHashing.h"
#include "core/platform/FileSystem.h"

#include <chrono>
#include <optional>
#include <string>

namespace brevlane {

// The digests of one command (a run, or a watch and its updates): the cache file loaded once
// at the start, kept in memory meanwhile, and saved after each run or update. A cache that
// cannot be used costs hashing every file again, never the run: it is told on stderr.
class DigestStore {
public:
    // `tree` is the folder the command publishes (the cache may not lie inside it); `helpers`
    // the threads that may hash besides the run's own.
    DigestStore(FileSystem& fs, OutputStream& err, const CacheEnvironment& environment,
                const std::string& tree, std::chrono::system_clock::time_point start,
                std::size_t helpers);

    FolderHashing& hashing() { return hashing_; }
    // Saves the digests into the cache file, merged with what other runs saved meanwhile.
    void save();

private:
    OutputStream& err_;
    std::optional<CacheFolder> folder_;
    DigestCache cache_;
    LocalHashing hashing_;
};

} // namespace brevlane
