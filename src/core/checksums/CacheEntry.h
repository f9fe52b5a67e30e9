#pragma once

#include "core/checksums/Sha256Digest.h"
#include "core/platform/FileStamp.h"

#include <cstdint>

namespace brevlane {

// A remembered digest: the file's stamp when it was hashed, and when a run last used it
// (seconds since the epoch, by that run's clock).
struct CacheEntry {
    FileStamp stamp;
    Sha256Digest digest;
    std::int64_t lastSeen = 0;

    friend bool operator==(const CacheEntry&, const CacheEntry&) = default;
};

} // namespace brevlane
