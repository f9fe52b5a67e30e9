#pragma once

#include "core/checksums/CacheFolder.h"
#include "core/checksums/DigestCache.h"
#include "core/platform/Failure.h"

#include <expected>
#include <vector>

namespace brevlane {

// The cache file, its lock and its temporary file, as named in the cache folder.
inline constexpr const char* digestCacheFileName = "sha256-digests";
inline constexpr const char* digestCacheLockName = "sha256-digests.lock";
inline constexpr const char* digestCacheTemporaryName = "sha256-digests.tmp";

// The entries of the cache file in `folder`; none when there is none, or when it is damaged,
// foreign (not a regular file, another user's, another format) or unreadable: a bad cache
// costs hashing again, never a run.
std::vector<CacheEntry> loadDigestCache(const CacheFolder& folder);

// `loadDigestCache`, and whether the file was of an older version: saving it again, even
// unchanged, spares the runs after it the older file's slower check.
struct LoadedDigestCache {
    std::vector<CacheEntry> entries;
    bool outdated = false;
};
LoadedDigestCache loadDigestCacheFile(const CacheFolder& folder);

// Saves `cache` into `folder`'s cache file, merged with what the file holds by then (another
// run may have saved since this one loaded; the cache keeps the merged entries) and pruned.
// Runs sharing the folder take turns through an exclusive lock on the lock file; the text is
// written to the temporary file (mode 0600), flushed and renamed over the cache file, so a
// reader sees the old file or the new one, never part of one, and a damaged file is replaced.
std::expected<void, Failure> saveDigestCache(const CacheFolder& folder, DigestCache& cache,
                                             const CachePruning& pruning);

} // namespace brevlane
