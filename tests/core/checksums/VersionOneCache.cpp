/*
 * Rewrites a cache file's bytes as version 1 by setting byte 8 and replacing the 32 check bytes
 * from 24 up to 56.
 */
#include "VersionOneCache.h"

#include "core/checksums/Sha256Digest.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace brevlane::testing {

std::string asVersionOne(std::string current) {
    constexpr std::size_t header = 56, checkAt = 24;
    EXPECT_GE(current.size(), header);
    if (current.size() < header) return current;
    current[8] = 1;
    // The hash covers byte 8, so the version must be set before this.
    const auto digest = sha256Of(current.substr(0, checkAt) + current.substr(header));
    EXPECT_TRUE(digest.has_value());
    if (digest) std::copy(digest->bytes.begin(), digest->bytes.end(), current.begin() + checkAt);
    return current;
}

} // namespace brevlane::testing
