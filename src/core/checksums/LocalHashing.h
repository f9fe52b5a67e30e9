#pragma once

#include "core/checksums/DigestCache.h"
#include "core/pages/FolderHashing.h"
#include "core/platform/FileSystem.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace brevlane {

struct LocalHashingOptions {
    // Threads that may hash at once beyond the callers' own: a folder's files are shared
    // between its caller and as many of these as are free (one for every 16 files past the
    // first), so one large folder is hashed on every core while small ones each keep to their
    // caller. Default: 0.
    std::size_t helpers = 0;
};

// Digests of a local tree's files, read beneath the folder descriptors `fs` hands out (never
// by path, never through a link), through `cache` when given: a file whose stamp matches an
// entry is not read again, and one whose listed stamp matches is not looked at at all.
class LocalHashing final : public FolderHashing {
public:
    LocalHashing(FileSystem& fs, DigestCache* cache, LocalHashingOptions options = {})
        : fs_(fs), cache_(cache), spare_(options.helpers) {}

    FolderSums sumsOf(const std::string& folder, const HeldFolder* held,
                      std::span<const FileToSum> files) override;
    void startRound(std::int64_t nowSeconds) override;

    // Files read so far (not taken from the cache), and digests taken from the cache.
    std::uint64_t filesRead() const { return read_.load(); }
    std::uint64_t filesReused() const { return reused_.load(); }

private:
    std::size_t takeHelpers(std::size_t wanted);
    // Reads the files `files[at[i]]` of `folder` into `digests[at[i]]`, none for one that
    // could not be hashed.
    void readFiles(const std::string& folder, std::span<const FileToSum> files,
                   std::span<const std::size_t> at,
                   std::vector<std::optional<Sha256Digest>>& digests);

    FileSystem& fs_;
    DigestCache* const cache_;
    std::atomic<std::size_t> spare_;
    std::atomic<std::uint64_t> read_{0};
    std::atomic<std::uint64_t> reused_{0};
};

} // namespace brevlane
