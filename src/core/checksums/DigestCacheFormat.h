#pragma once

#include "core/checksums/DigestCache.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brevlane {

// The bytes of a digest cache file: a header (a magic, the format version, the entry size,
// the entry count and the SHA-256 of everything else in the file) and then fixed-size
// entries, every number little-endian.
std::string encodeDigestCache(std::span<const CacheEntry> entries);

// The entries of `bytes`; none unless they are a whole, undamaged cache file of this version
// (a foreign, truncated or altered file proves nothing and is not used).
std::optional<std::vector<CacheEntry>> decodeDigestCache(std::string_view bytes);

} // namespace brevlane
